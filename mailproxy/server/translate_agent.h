#pragma once
// The proxy as the POP3 server of one session: it serves the translated
// mails of the account that logged in, as new messages, without contacting
// the mail server.
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mailproxy/mail/email2.h"
#include "mailproxy/server/pop3_agent.h"
#include "mailproxy/server/pop3_translate_thread.h"

namespace mv::mail {

class TranslateAgent : public Pop3Agent {
public:
    // Starts the thread, which only waits.
    explicit TranslateAgent(Pop3TranslateThread& translateThread);
    ~TranslateAgent() override;

    // The mail, taken over and numbered one more than those held.
    void AddMail(EMail2&& mail);
    // The translated mails of the account that logged in; those the session
    // does not deliver go back to the translation thread when it ends.
    void Serve(const MailAccount& account, std::vector<Pop3TranslateThread::QueuedMail> mails);
    std::size_t MailCount() const;
    // The user name and password the session gave.
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

    bool SendCommand(const std::string& line) override;
    bool ReadReply(std::string& line) override;
    bool HandleCommand(const std::string& line, Pop3ConnectionThread& connection) override;
    // A mail is delivered when RETR sent it whole and the session ended
    // with QUIT, or when it was deleted and the session ended with QUIT;
    // every other mail waits for the next session.
    void EndSession(bool quit) override;

protected:
    void DoWork() override {}
    void OnStart() override { Wake(); }
    void OnStop() override;

private:
    // The mail numbered by the argument, when it is there and not deleted.
    ServedMail* FindMail(const std::string& argument);
    static int MailSize(const ServedMail& mail);

    struct Held {
        std::chrono::steady_clock::time_point translated;
        bool retrieved = false;
    };

    Pop3TranslateThread& m_translateThread;
    MailAccount m_account;
    bool m_greeting = true;
    std::vector<Held> m_held;  // one for each mail of the mailbox
    int m_retrieving = 0;      // the mail RETR is sending
    std::deque<std::string> m_replies;
    std::mutex m_replyLock;
    std::vector<std::unique_ptr<ServedMail>> m_mailbox;
    mutable std::mutex m_mailboxLock;
    std::string m_user;
    std::string m_password;
};

}  // namespace mv::mail
