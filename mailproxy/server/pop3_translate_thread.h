#pragma once
// The translation thread: the mails the relay fetched wait in one queue, are
// judged and translated one by one, and the translated ones wait in a second
// queue, each with its account, for a session of that account.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mailproxy/mail/email2.h"
#include "mailproxy/server/mail_account.h"
#include "mailproxy/server/pop3_agent.h"
#include "mailproxy/translate/tenzo2000_engine.h"
#include "mailproxy/translate/translated_mail_builder.h"

namespace mv::mail {

class Pop3TranslateThread : public ZThinThread {
public:
    // How much nicer than the process the thread runs.
    static constexpr int kBackgroundNice = 5;

    struct QueuedMail {
        std::unique_ptr<EMail2> mail;  // made from `text` on this thread when null
        std::string text;              // the mail's unstuffed lines, each ended by CR LF
        MailAccount account;
    };

    // Starts the thread.
    Pop3TranslateThread();
    ~Pop3TranslateThread() override;

    // Takes the mail and wakes the thread.
    bool Enqueue(std::unique_ptr<EMail2> mail, const MailAccount& account);
    // A mail's unstuffed lines, each ended by CR LF, in one piece: read into
    // the model on this thread, off the session's way.
    bool Enqueue(std::string text, const MailAccount& account);
    bool HasMailsToTranslate() const;
    bool HasTranslatedMails() const;
    // The agent of a new session: a TranslateAgent when translated mails
    // wait (it takes those of its account once the session has logged in),
    // else a ProxyAgent for the configured mail server.
    std::unique_ptr<Pop3Agent> GetPop3Agent();
    // Removes and returns the translated mails of the account, in queue order.
    std::vector<std::unique_ptr<EMail2>> TakeTranslatedMails(const MailAccount& account);
    // MailServerAddress as last read (kept when the value is absent).
    std::string MailServerAddress();
    unsigned MailServerPort();

    bool ShouldTranslate(const EMail2& mail);
    bool BuildTranslatedMail(EMail2& mail);

protected:
    void OnStart() override;
    void DoWork() override;
    void OnStop() override;

private:
    Tenzo2000Engine m_engine;
    TranslatedMailBuilder m_builder{m_engine};
    std::deque<QueuedMail> m_queMailPtr;
    std::deque<QueuedMail> m_queTransMailPtr;
    mutable std::mutex m_csMail;
    mutable std::mutex m_csTransMail;
    std::mutex m_csAddress;
    std::string m_serverAddress;
};

}  // namespace mv::mail
