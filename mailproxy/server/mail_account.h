#pragma once
// Whose mail a translated mail is: the mail server it came from, the user
// name, and a salted digest of the password the server accepted. Kept in
// memory only; a serving session offers a mail only to the same account.
#include <string>

namespace mv::mail {

struct MailAccount {
    std::string server;
    unsigned port = 0;
    std::string user;
    std::string passwordDigest;  // empty: the server accepted no password

    bool Known() const { return !passwordDigest.empty(); }
    bool operator==(const MailAccount& other) const = default;
};

// SHA-256 over a salt made once per process and the password.
std::string PasswordDigest(const std::string& password);

}  // namespace mv::mail
