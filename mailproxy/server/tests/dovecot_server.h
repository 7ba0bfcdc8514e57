#pragma once
// A real dovecot POP3 server on a loopback port, set up in a temporary
// folder with users alice and bob (password "secret"), alice's Maildir
// holding the given mails; and the poplib session script run against it
// and the proxy.
#include <filesystem>
#include <string>
#include <vector>

namespace mv::mail::testing {

// English mails, ISO-2022-JP, quoted-printable and base64 text, a binary
// and a 7bit attachment and one Shift_JIS mail (the last), CR LF line ends.
std::vector<std::string> SampleMails();

class DovecotServer {
public:
    DovecotServer() = default;
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;
    // Stops the server and removes its folder.
    ~DovecotServer();

    static bool Installed();
    // Writes the Maildirs and the configuration and starts the server;
    // false when it does not answer.
    bool Start(const std::vector<std::string>& mails);
    unsigned Port() const { return port_; }
    const std::filesystem::path& Folder() const { return folder_; }

    // Runs a phase of the session script ("one", "other", "two" with the
    // number of translated mails, "three") against this server and the
    // proxy's port; its output in `output`.
    bool RunPhase(const std::string& phase, unsigned proxyPort, const std::string& extra, std::string& output) const;

private:
    std::filesystem::path folder_;
    unsigned port_ = 0;
    bool started_ = false;
};

}  // namespace mv::mail::testing
