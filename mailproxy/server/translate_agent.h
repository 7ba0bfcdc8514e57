#pragma once
// The proxy as the POP3 server of one session: it serves the translated
// mails of the account that logged in, as new messages, without contacting
// the mail server.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mailproxy/mail/email2.h"
#include "mailproxy/server/pop3_agent.h"

namespace mv::mail {

class Pop3TranslateThread;

class TranslateAgent : public Pop3Agent {
public:
    // Starts the thread, which only waits.
    explicit TranslateAgent(Pop3TranslateThread& translateThread);
    ~TranslateAgent() override;

    // The mail, taken over and numbered one more than those held.
    void AddMail(EMail2&& mail);
    std::size_t MailCount() const;
    // The user name and password the session gave.
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

    bool SendCommand(const std::string& line) override;
    bool ReadReply(std::string& line) override;
    bool HandleCommand(const std::string& line, Pop3ConnectionThread& connection) override;

protected:
    void DoWork() override {}
    void OnStart() override { Wake(); }
    void OnStop() override;

private:
    // The mail numbered by the argument, when it is there and not deleted.
    ServedMail* FindMail(const std::string& argument);
    static int MailSize(const ServedMail& mail);

    bool m_greeting = true;
    std::deque<std::string> m_replies;
    std::mutex m_replyLock;
    std::vector<std::unique_ptr<ServedMail>> m_mailbox;
    mutable std::mutex m_mailboxLock;
    std::string m_user;
    std::string m_password;
};

}  // namespace mv::mail
