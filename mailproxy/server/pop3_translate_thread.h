#pragma once
// The translation thread: the mails the relay fetched wait in one queue, are
// judged and translated one by one, and the translated ones wait in a second
// queue, each with its account, for a session of that account.
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "mailproxy/mail/email2.h"
#include "mailproxy/server/mail_account.h"
#include "mailproxy/server/pop3_agent.h"
#include "mailproxy/server/proxy_agent.h"
#include "mailproxy/translate/tenzo2000_engine.h"
#include "mailproxy/translate/translated_mail_builder.h"

namespace mv::mail {

class Pop3TranslateThread : public ZThinThread {
public:
    // How much nicer than the process the thread runs.
    static constexpr int kBackgroundNice = 5;

    // How long a translated mail waits for a session that delivers it.
    static constexpr std::chrono::hours kTranslatedMailLifetime{24 * 7};
    // How many fetched mails are remembered, so that none is translated twice.
    static constexpr std::size_t kRememberedMails = 10000;

    struct QueuedMail {
        std::unique_ptr<EMail2> mail;  // made from `text` on this thread when null
        std::string text;              // the mail's unstuffed lines, each ended by CR LF
        MailAccount account;
        std::chrono::steady_clock::time_point translated{};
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
    std::unique_ptr<Pop3Agent> GetPop3Agent(const ServerTimeouts& timeouts = {});
    // Removes and returns the translated mails of the account, in queue order.
    std::vector<QueuedMail> TakeTranslatedMails(const MailAccount& account);
    // Mails that a session took but did not deliver, waiting again in front
    // of the others, in the order given.
    void ReturnTranslatedMails(std::vector<QueuedMail> mails);
    // Tests shorten the lifetime of translated mails.
    void SetTranslatedMailLifetime(std::chrono::steady_clock::duration lifetime);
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
    // Under m_csTransMail.
    void DropExpiredMails();
    // What makes two fetched mails the same mail of the same account.
    static std::string MailKey(const QueuedMail& queued);
    // On this thread only; the oldest are forgotten beyond kRememberedMails.
    void Remember(std::string key);

    Tenzo2000Engine m_engine;
    TranslatedMailBuilder m_builder{m_engine};
    std::deque<QueuedMail> m_queMailPtr;
    std::deque<QueuedMail> m_queTransMailPtr;
    mutable std::mutex m_csMail;
    mutable std::mutex m_csTransMail;
    std::mutex m_csAddress;
    std::string m_serverAddress;
    std::chrono::steady_clock::duration m_lifetime = kTranslatedMailLifetime;
    std::unordered_set<std::string> m_seen;
    std::deque<std::string> m_seenOrder;
};

}  // namespace mv::mail
