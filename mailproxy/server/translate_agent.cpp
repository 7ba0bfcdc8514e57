/*
 * Answers a POP3 session from mails held in memory. Serve fills m_mailbox and m_held in step, one
 * entry each per mail. For each command HandleCommand empties the reply queue, lets SendCommand
 * fill it, and sends all the lines in one block; a RETR that was sent marks its mail as retrieved.
 * EndSession uses those marks to decide which mails go back to the translation thread. The mailbox
 * and the replies have separate mutexes, which are never held together.
 */
#include "mailproxy/server/translate_agent.h"

#include <cstdlib>

#include "mailproxy/mail/mail_text.h"
#include "mailproxy/server/pop3_connection_thread.h"

namespace mv::mail {
namespace {

constexpr const char* kNoSuchMessage = "-ERR no such message.";

// A decimal number made of digits only (an optional sign in front).
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty()) return false;
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // At most 12 digits are taken, so the value always fits a long long; a sign alone is refused.
    if (i == text.size() || text.size() - i > 12) return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    value = std::atoll(text.c_str());
    return true;
}

}  // namespace

TranslateAgent::TranslateAgent(Pop3TranslateThread& translateThread) : m_translateThread(translateThread) { Start(); }

TranslateAgent::~TranslateAgent() = default;

// Destroys the mails still held, so EndSession has to run earlier for them to be returned.
void TranslateAgent::OnStop() {
    std::lock_guard<std::mutex> guard(m_mailboxLock);
    m_mailbox.clear();
}

void TranslateAgent::AddMail(EMail2&& mail) {
    std::lock_guard<std::mutex> guard(m_mailboxLock);
    auto served = std::make_unique<ServedMail>(std::move(mail));
    // Numbers start at 1 and equal the index plus one. DELE only marks a mail, so the numbers hold
    // for the whole session.
    served->m_number = static_cast<int>(m_mailbox.size()) + 1;
    m_mailbox.push_back(std::move(served));
    m_held.push_back({std::chrono::steady_clock::now(), false});
}

void TranslateAgent::Serve(const MailAccount& account, std::vector<Pop3TranslateThread::QueuedMail> mails) {
    m_account = account;
    for (auto& queued : mails) {
        AddMail(std::move(*queued.mail));
        // AddMail takes this same non-recursive mutex, so it is locked only after that call. The
        // queued time then replaces the one AddMail stamped, and EndSession hands it back
        // unchanged.
        std::lock_guard<std::mutex> guard(m_mailboxLock);
        m_held.back().translated = queued.translated;
    }
}

void TranslateAgent::EndSession(bool quit) {
    std::vector<Pop3TranslateThread::QueuedMail> back;
    {
        std::lock_guard<std::mutex> guard(m_mailboxLock);
        for (std::size_t i = 0; i < m_mailbox.size(); ++i) {
            ServedMail& served = *m_mailbox[i];
            // With mail 1 retrieved, mail 2 deleted and mail 3 untouched, QUIT returns only mail
            // 3; a session that ends without QUIT returns all three.
            if (quit && (m_held[i].retrieved || served.m_deleted)) continue;
            back.push_back({std::make_unique<EMail2>(std::move(static_cast<EMail2&>(served))), {}, m_account,
                            m_held[i].translated});
        }
        m_mailbox.clear();
        m_held.clear();
    }
    // Called after the lock is released, so the mailbox is not locked while the translation thread
    // takes the mails.
    if (!back.empty()) m_translateThread.ReturnTranslatedMails(std::move(back));
}

std::size_t TranslateAgent::MailCount() const {
    std::lock_guard<std::mutex> guard(m_mailboxLock);
    return m_mailbox.size();
}

bool TranslateAgent::ReadReply(std::string& line) {
    std::lock_guard<std::mutex> guard(m_replyLock);
    // The greeting is a flag and not a queued line, so clearing m_replies cannot lose it.
    if (m_greeting) {
        m_greeting = false;
        line = "+OK Welcome to the MV POP3 Proxy Server";
        return true;
    }
    if (m_replies.empty()) return false;
    line = std::move(m_replies.front());
    m_replies.pop_front();
    return true;
}

// The caller holds m_mailboxLock. With three mails "2" finds index 1, while "0", "4" and "abc",
// which atoll reads as 0, find nothing.
ServedMail* TranslateAgent::FindMail(const std::string& argument) {
    const long long number = std::atoll(argument.c_str());
    if (number < 1 || number > static_cast<long long>(m_mailbox.size())) return nullptr;
    ServedMail* mail = m_mailbox[static_cast<std::size_t>(number - 1)].get();
    return mail->m_deleted ? nullptr : mail;
}

int TranslateAgent::MailSize(const ServedMail& mail) {
    // Each line counts its length plus 2 for CRLF, less a stuffed dot. The lines "Hi", ".." and
    // the closing "." give 4 + 3 = 7.
    LineQueue lines;
    mail.GetMail(lines);
    std::size_t size = 0;
    // The message's own bytes: the end line and the stuffing dots are the protocol's.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        size += lines[i].size() + 2 - (!lines[i].empty() && lines[i][0] == '.' ? 1 : 0);
    return static_cast<int>(size);
}

bool TranslateAgent::SendCommand(const std::string& line) {
    const std::string word = CommandWord(line);
    std::string argument = CommandArgument(line);
    // Replies are gathered here under the mailbox lock and queued after it is released; an unknown
    // command returns false and queues nothing.
    std::deque<std::string> replies;
    const auto is = [&](const char* name) { return EqualsIgnoreCase(word, name); };
    {
        std::lock_guard<std::mutex> guard(m_mailboxLock);
        if (is("QUIT") || is("NOOP")) {
            replies.push_back("+OK");
        } else if (is("CAPA")) {
            replies.insert(replies.end(), {"+OK", "TOP", "UIDL", "USER", "."});
        } else if (is("USER")) {
            m_user = argument;
            replies.push_back("+OK");
        } else if (is("PASS")) {
            m_password = argument;
            replies.push_back("+OK");
        } else if (is("STAT")) {
            int count = 0;
            long long size = 0;
            for (const auto& mail : m_mailbox) {
                if (mail->m_deleted) continue;
                ++count;
                size += MailSize(*mail);
            }
            replies.push_back("+OK " + std::to_string(count) + " " + std::to_string(size));
        } else if (is("LIST") || is("UIDL")) {
            const bool list = is("LIST");
            const auto entry = [&](const ServedMail& mail) {
                return std::to_string(mail.m_number) + " " + (list ? std::to_string(MailSize(mail)) : mail.m_uid);
            };
            if (argument.empty()) {
                replies.push_back("+OK");
                // Mails keep their numbers when others are deleted: with mail 2 of three marked,
                // the list shows 1 and 3.
                for (const auto& mail : m_mailbox)
                    if (!mail->m_deleted) replies.push_back(entry(*mail));
                replies.push_back(".");
            } else if (const ServedMail* mail = FindMail(argument)) {
                replies.push_back("+OK " + entry(*mail));
            } else {
                replies.push_back(kNoSuchMessage);
            }
        } else if (is("RETR") || is("TOP")) {
            // -1 asks for the whole mail, -2 means the syntax error is already queued, and 0 or
            // more is the line count of TOP. "TOP 2 10" leaves argument "2" and limit 10; "TOP 2"
            // has no blank and fails.
            int limit = -1;
            if (is("TOP")) {
                const std::size_t blank = argument.find(' ');
                long long number = 0;
                long long lines = 0;
                if (blank == std::string::npos || !ParseNumber(argument.substr(0, blank), number) ||
                    !ParseNumber(argument.substr(blank + 1), lines) || lines < 0 || lines > 0x7FFFFFFF) {
                    replies.push_back("-ERR syntax error");
                    argument.clear();
                    limit = -2;
                } else {
                    argument = argument.substr(0, blank);
                    limit = static_cast<int>(lines);
                }
            }
            if (limit != -2) {
                if (const ServedMail* mail = FindMail(argument)) {
                    // Only RETR records the number, so a mail seen through TOP does not count as
                    // delivered.
                    if (limit == -1) m_retrieving = mail->m_number;
                    replies.push_back("+OK");
                    LineQueue lines;
                    mail->GetMail(limit, lines);
                    // GetMail supplies the closing "." itself, so none is added here.
                    replies.insert(replies.end(), lines.begin(), lines.end());
                } else {
                    replies.push_back(kNoSuchMessage);
                }
            }
        } else if (is("DELE")) {
            if (ServedMail* mail = FindMail(argument)) {
                // Only a mark, which RSET can take back; a second DELE of the same mail gets -ERR
                // because FindMail skips marked mails.
                mail->m_deleted = true;
                replies.push_back("+OK");
            } else {
                replies.push_back("-ERR");
            }
        } else if (is("RSET")) {
            for (const auto& mail : m_mailbox) mail->m_deleted = false;
            replies.push_back("+OK");
        } else {
            return false;
        }
    }
    std::lock_guard<std::mutex> guard(m_replyLock);
    for (std::string& reply : replies) m_replies.push_back(std::move(reply));
    return true;
}

bool TranslateAgent::HandleCommand(const std::string& line, Pop3ConnectionThread& connection) {
    try {
        {
            std::lock_guard<std::mutex> guard(m_replyLock);
            m_replies.clear();
        }
        // Reset for each command, or a later NOOP would mark the mail of an earlier RETR again.
        m_retrieving = 0;
        if (!SendCommand(line)) return false;
        std::deque<std::string> replies;
        {
            std::lock_guard<std::mutex> guard(m_replyLock);
            // The queue is emptied under the lock, and the send below runs without it.
            replies.swap(m_replies);
        }
        std::string bytes;
        for (const std::string& reply : replies) bytes.append(reply).append("\r\n");
        // A failed send shows at the next read.
        if (connection.SendBytes(bytes) && m_retrieving > 0) {
            std::lock_guard<std::mutex> guard(m_mailboxLock);
            m_held[static_cast<std::size_t>(m_retrieving - 1)].retrieved = true;
        }
        return true;
    } catch (...) {
        // An exception ends the command with the same result as an unknown one.
        return false;
    }
}

}  // namespace mv::mail
