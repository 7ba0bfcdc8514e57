#pragma once
// The relay of one session to the real POP3 server: its own thread connects;
// commands are sent and replies received and read on the connection thread.
// Each mail fetched with RETR is also handed to the translation thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "mailproxy/mail/mail_lines.h"
#include "mailproxy/server/async_socket_notifier.h"
#include "mailproxy/server/mail_account.h"
#include "mailproxy/server/pop3_agent.h"
#include "mailproxy/server/pop3_lines.h"
#include "platform/win32/sync_event.h"

namespace mv::mail {

class Pop3TranslateThread;

// How long a relay waits for the mail server.
struct ServerTimeouts {
    // From the start of the session to the server's greeting, connecting included.
    std::chrono::milliseconds greeting{30000};
    // Silence of the server while a reply is due, as long as a server's own
    // autologout timer.
    std::chrono::milliseconds reply{600000};
};

class ProxyAgent : public Pop3Agent {
public:
    static constexpr std::size_t kMaxReplyLine = 1024 * 1024;

    // Starts the thread, which connects at once. Without a translation
    // thread nothing fetched is kept.
    ProxyAgent(std::string address, unsigned port, Pop3TranslateThread* translateThread,
               ServerTimeouts timeouts = {});
    ~ProxyAgent() override;

    bool SendCommand(const std::string& line) override;
    bool ReadReply(std::string& line) override;
    bool HandleCommand(const std::string& line, Pop3ConnectionThread& connection) override;
    std::string FailureReply() const override;
    void RequestStop() override;

    // The account the server accepted in this session (no digest before).
    MailAccount Account() const;

protected:
    void OnStart() override;
    void DoWork() override;
    void OnStop() override;

private:
    void OpenProxySocket();
    enum class Received { kData, kEnd, kTimedOut };
    // One reception from the server on the calling thread, waiting for it at
    // most `milliseconds`.
    Received Receive(int milliseconds);
    // The first reason why the server could not be used wins.
    void SetFailure(const std::string& reason);
    std::string ServerName() const;
    // A reply line that must come, or SessionEnded; sent at once, or
    // gathered in `batch` (sent when it has grown large). When the server is
    // gone before a reply's first line, the mail program hears why.
    enum class LinePlace { kFirst, kLater };
    std::string RelayLine(Pop3ConnectionThread& connection, std::string* batch = nullptr,
                          LinePlace place = LinePlace::kFirst);
    // True when a whole reply line waits in what was received.
    bool HasReceivedLine() const;
    // The rest of a multi-line reply through its "." line, in few sends: what
    // was gathered leaves before waiting for the next reception.
    // Up to `keepLimit` bytes, the mail's lines are kept unstuffed in `kept`,
    // each ended by CR LF; beyond, `kept` is emptied. `batch` holds what is
    // not sent yet.
    void RelayRest(Pop3ConnectionThread& connection, std::string& batch, std::string* kept, std::size_t keepLimit);
    // A multi-line reply: its status line and, when positive, the rest, sent
    // together as far as they came together. False for a negative reply.
    bool RelayMultiLine(Pop3ConnectionThread& connection, std::string* kept = nullptr, std::size_t keepLimit = 0);

    const std::string m_address;
    const unsigned m_port;
    const ServerTimeouts m_timeouts;
    const std::chrono::steady_clock::time_point m_greetingDeadline;
    bool m_greeted = false;  // read on the connection thread only
    std::string m_failure;   // the "-ERR" line when the server cannot be used
    Pop3TranslateThread* m_translateThread;
    mutable std::mutex m_lock;
    int m_socket = -1;
    int m_descriptor = -1;  // closed when the agent goes
    std::unique_ptr<AsyncSocketNotifier> m_notifier;
    ReceivedBytes m_received;
    std::atomic<bool> m_endOfData{false};
    std::atomic<bool> m_connectDone{false};
    SyncEvent m_dataEvent;  // set when the connection is made or has failed
    // Login as the session goes.
    std::string m_lastCommand;
    std::string m_user;
    std::string m_password;
    MailAccount m_account;
    std::size_t m_limitBytes = 0;  // the Mail Limit Size in bytes, read at the first RETR
};

}  // namespace mv::mail
