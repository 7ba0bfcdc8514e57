#include "mailproxy/server/pop3_translate_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/mail/mail_text.h"
#include "mailproxy/mail/md5_digest.h"
#include "mailproxy/server/proxy_agent.h"
#include "mailproxy/server/translate_agent.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/translation_decision.h"
#include "platform/com/apartment.h"

namespace mv::mail {

Pop3TranslateThread::Pop3TranslateThread() { Start(); }

Pop3TranslateThread::~Pop3TranslateThread() = default;

bool Pop3TranslateThread::Enqueue(std::unique_ptr<EMail2> mail, const MailAccount& account) {
    std::lock_guard<std::mutex> guard(m_csMail);
    m_queMailPtr.push_back({std::move(mail), {}, account});
    Wake();
    return true;
}

bool Pop3TranslateThread::Enqueue(std::string text, const MailAccount& account) {
    std::lock_guard<std::mutex> guard(m_csMail);
    m_queMailPtr.push_back({nullptr, std::move(text), account});
    Wake();
    return true;
}

bool Pop3TranslateThread::HasMailsToTranslate() const {
    std::lock_guard<std::mutex> guard(m_csMail);
    return !m_queMailPtr.empty();
}

bool Pop3TranslateThread::HasTranslatedMails() const {
    std::lock_guard<std::mutex> guard(m_csTransMail);
    return !m_queTransMailPtr.empty();
}

std::unique_ptr<Pop3Agent> Pop3TranslateThread::GetPop3Agent(const ServerTimeouts& timeouts) {
    if (HasTranslatedMails()) return std::make_unique<TranslateAgent>(*this);
    return std::make_unique<ProxyAgent>(MailServerAddress(), MailServerPort(), this, timeouts);
}

std::vector<Pop3TranslateThread::QueuedMail> Pop3TranslateThread::TakeTranslatedMails(const MailAccount& account) {
    std::vector<QueuedMail> mails;
    std::lock_guard<std::mutex> guard(m_csTransMail);
    DropExpiredMails();
    for (auto it = m_queTransMailPtr.begin(); it != m_queTransMailPtr.end();) {
        if (it->account == account) {
            mails.push_back(std::move(*it));
            it = m_queTransMailPtr.erase(it);
        } else {
            ++it;
        }
    }
    return mails;
}

void Pop3TranslateThread::ReturnTranslatedMails(std::vector<QueuedMail> mails) {
    std::lock_guard<std::mutex> guard(m_csTransMail);
    m_queTransMailPtr.insert(m_queTransMailPtr.begin(), std::make_move_iterator(mails.begin()),
                             std::make_move_iterator(mails.end()));
    DropExpiredMails();
}

void Pop3TranslateThread::SetTranslatedMailLifetime(std::chrono::steady_clock::duration lifetime) {
    std::lock_guard<std::mutex> guard(m_csTransMail);
    m_lifetime = lifetime;
}

void Pop3TranslateThread::DropExpiredMails() {
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_queTransMailPtr, [&](const QueuedMail& queued) { return now - queued.translated > m_lifetime; });
}

std::string Pop3TranslateThread::MailKey(const QueuedMail& queued) {
    // The mail's Message-ID, or its digest when it has none.
    std::string id;
    std::vector<std::string> values;
    if (queued.mail->FindHeader("Message-ID", values) && !values.empty()) id = TrimRight(TrimLeft(values.front()));
    if (id.empty()) {
        MD5Digest digest;
        queued.mail->ForEachLine([&](std::string_view line) {
            digest.Update(line.data(), line.size());
            digest.Update("\r\n", 2);
        });
        std::uint8_t bytes[16];
        digest.Final(bytes);
        id.assign("digest:").append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    const MailAccount& account = queued.account;
    return account.server + ":" + std::to_string(account.port) + "\n" + account.user + "\n" + id;
}

void Pop3TranslateThread::Remember(std::string key) {
    if (!m_seen.insert(key).second) return;
    m_seenOrder.push_back(std::move(key));
    if (m_seenOrder.size() > kRememberedMails) {
        m_seen.erase(m_seenOrder.front());
        m_seenOrder.pop_front();
    }
}

std::string Pop3TranslateThread::MailServerAddress() {
    ProxyServerPrefs prefs;
    std::lock_guard<std::mutex> guard(m_csAddress);
    prefs.ReadString(kMailServerAddressValue, m_serverAddress);
    return m_serverAddress;
}

unsigned Pop3TranslateThread::MailServerPort() {
    ProxyServerPrefs prefs;
    return ReadMailServerPort(prefs);
}

bool Pop3TranslateThread::ShouldTranslate(const EMail2& mail) {
    return mail.m_flat ? ShouldTranslateFlat(mail) : mv::mail::ShouldTranslate(mail);
}

bool Pop3TranslateThread::BuildTranslatedMail(EMail2& mail) { return m_builder.BuildTranslatedMail(mail); }

void Pop3TranslateThread::OnStart() {
    // Translating is background work: the sessions of the mail program,
    // relayed meanwhile, go first when the processors are busy.
    const int thread = static_cast<int>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno == 0) static_cast<void>(setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice + kBackgroundNice));
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void Pop3TranslateThread::OnStop() {
    // A stop never leaves fetched mails untried.
    if (HasMailsToTranslate()) DoWork();
    CoUninitialize();
}

void Pop3TranslateThread::DoWork() {
    try {
        // One reading of the settings for the whole pass; changes count from the next one.
        TranslationDecision decision;
        const MailCoder coder;
        for (;;) {
            QueuedMail* front = nullptr;
            {
                std::lock_guard<std::mutex> guard(m_csMail);
                if (m_queMailPtr.empty()) break;
                // Only this thread changes the front of the queue, and adding at the
                // back moves no element, so the front stays put outside the lock.
                front = &m_queMailPtr.front();
            }
            if (!front->mail) {
                // Read outside the lock, so that the relay never waits for it to enqueue.
                Lines lines;
                ForEachPiece(front->text, [&](std::string_view piece) { lines.emplace_back(piece); });
                lines.pop_back();  // what follows the last line end
                auto made = std::make_unique<EMail2>();
                made->SetMail(std::move(lines));
                front->text = std::string();
                front->mail = std::move(made);
            }
            EMail2* mail = front->mail.get();
            if (mail->m_kind == kFlatKindTextPlain) mail->SetFlat(true);
            // A mail fetched again (a second poll, a mail program that keeps
            // its mails on the server) is translated once.
            std::string key = MailKey(*front);
            const bool repeated = m_seen.count(key) > 0;
            // The engine is started for the first mail of the pass that is
            // translated: a pass of mails that stay as they are starts none.
            const bool done = !repeated && coder.DecodeTextParts(*mail) && decision.ShouldTranslate(*mail) &&
                              m_engine.Open() && BuildTranslatedMail(*mail) && coder.EncodeTextParts(*mail);
            // Remembered once tried, not before: a pass cut short tries it again.
            if (!repeated) Remember(std::move(key));
            if (done) {
                mail->ComputeSize();
                front->translated = std::chrono::steady_clock::now();
            }
            // Moved between the queues under both locks: a mail is always in one
            // of them, so that "nothing translating, nothing translated" is never
            // seen while a mail is on its way.
            std::lock_guard<std::mutex> guard(m_csMail);
            QueuedMail taken = std::move(m_queMailPtr.front());
            m_queMailPtr.pop_front();
            if (done) {
                std::lock_guard<std::mutex> transGuard(m_csTransMail);
                m_queTransMailPtr.push_back(std::move(taken));
                DropExpiredMails();
            }
        }
        m_engine.Close();
    } catch (...) {
        // The mail being worked on stays first in the queue for the next pass.
        m_engine.Close();
    }
}

}  // namespace mv::mail
