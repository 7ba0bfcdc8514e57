/*
 * Carries one POP3 session between a mail program and the real mail server. The agent's own thread
 * connects and publishes the socket as m_socket; after that, SendCommand, ReadReply and the relay
 * functions do their work on the connection thread. HandleCommand sends a command and then passes
 * on just the lines that answer it, one line or up to the "." line, which keeps commands and
 * replies in step. m_lock guards what both threads touch, and two atomics tell the reader that
 * connecting is over or that no more data will come. A failure is stored as a ready "-ERR" line
 * before the stop is requested, so the mail program can be told the reason.
 */
#include "mailproxy/server/proxy_agent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "mailproxy/mail/mail_text.h"
#include "mailproxy/server/pop3_connection_thread.h"
#include "mailproxy/server/pop3_lines.h"
#include "mailproxy/server/pop3_translate_thread.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/com/apartment.h"

namespace mv::mail {
namespace {

// Why the server cannot be used, as the "-ERR" line the mail program gets.
struct ConnectFailed {
    std::string reply;
};

// Rounds up, so that a short limit does not read as none: 1500 ms gives (1500 + 999) / 1000 = "2
// s", 1 ms gives "1 s" and 30000 ms stays "30 s".
std::string Seconds(std::chrono::milliseconds time) {
    return std::to_string((time.count() + 999) / 1000) + " s";
}

// IPv4 address of a dotted address or a host name; throws when it has none.
in_addr ResolveAddress(const std::string& address) {
    in_addr result{};
    if (inet_pton(AF_INET, address.c_str(), &result) == 1) return result;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw ConnectFailed{"-ERR mail server " + address + " not found"};
    // The cast holds because the hints ask for AF_INET results only. The first address is taken,
    // and it must be copied before the list is freed.
    result = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return result;
}

// Connects within the time limit; the socket stays blocking afterwards.
void ConnectWithin(int socket, const sockaddr_in& address, std::chrono::milliseconds time, const std::string& name) {
    const int flags = fcntl(socket, F_GETFL);
    // In non-blocking mode connect returns at once with EINPROGRESS, and the poll below can then
    // apply the time limit.
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) throw ConnectFailed{"-ERR cannot connect to mail server " + name + ": " + std::strerror(errno)};
        pollfd fd{socket, POLLOUT, 0};
        int ready = 0;
        do {
            // A negative timeout would make poll wait forever. A deadline that has already passed
            // gives a negative time, which becomes 0 here: one look without waiting.
            ready = poll(&fd, 1, static_cast<int>(std::max<long long>(time.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) throw ConnectFailed{"-ERR mail server " + name + " did not answer within " + Seconds(time)};
        int error = 0;
        socklen_t size = sizeof error;
        // A writable socket only says that the attempt is over. SO_ERROR tells how it ended, 0
        // meaning connected; if poll itself failed, errno holds the reason.
        if (ready < 0 || getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
        if (error != 0) throw ConnectFailed{"-ERR cannot connect to mail server " + name + ": " + std::strerror(error)};
    }
    fcntl(socket, F_SETFL, flags);
}

bool IsSelf(const std::string& address, unsigned port) {
    if (address != "localhost" && address != "127.0.0.1") return false;
    ProxyServerPrefs prefs;
    return port == ReadProxyPort(prefs);
}

}  // namespace

// The deadline is fixed before the thread starts, so looking up the name, connecting and waiting
// for the greeting share one allowance: if the first two take 4 s of 30 s, 26 s are left for the
// greeting. The event's handle is also requested before Start, while no second thread can use the
// event.
ProxyAgent::ProxyAgent(std::string address, unsigned port, Pop3TranslateThread* translateThread,
                       ServerTimeouts timeouts)
    : m_address(std::move(address)),
      m_port(port),
      m_timeouts(timeouts),
      m_greetingDeadline(std::chrono::steady_clock::now() + timeouts.greeting),
      m_translateThread(translateThread),
      m_notifier(std::make_unique<AsyncSocketNotifier>()) {
    m_dataEvent.Handle();
    Start();
}

// Once connected, m_socket and m_descriptor hold the same number. Closing through m_descriptor
// also covers an attempt that failed before m_socket was set.
ProxyAgent::~ProxyAgent() {
    if (m_descriptor >= 0) close(m_descriptor);
}

MailAccount ProxyAgent::Account() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_account;
}

void ProxyAgent::OnStart() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        OpenProxySocket();
    } catch (const ConnectFailed& failed) {
        // The reason must be stored before the stop: RequestStop sets m_endOfData, after which
        // ReadReply may return false and its caller asks for FailureReply at once.
        SetFailure(failed.reply);
        RequestStop();
    } catch (...) {
        // With no reason stored, FailureReply falls back to its general line about a closed
        // connection.
        RequestStop();
    }
    // Set after the outcome is in place, m_socket on success or m_endOfData on failure, because
    // ReadReply starts receiving as soon as it sees this flag.
    m_connectDone = true;
    m_dataEvent.Set();
    Wake();
}

void ProxyAgent::OpenProxySocket() {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw ConnectFailed{std::string("-ERR cannot make a socket: ") + std::strerror(errno)};
    {
        // Stored before the connect, so that RequestStop on another thread can reach the socket
        // meanwhile and the destructor closes it whichever step below throws.
        std::lock_guard<std::mutex> guard(m_lock);
        m_descriptor = descriptor;
    }
    // Never a relay to the proxy itself.
    if (IsSelf(m_address, m_port)) throw ConnectFailed{"-ERR the mail server is set to this proxy itself"};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr = ResolveAddress(m_address);
    // What the name lookup left of the greeting allowance.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_greetingDeadline - std::chrono::steady_clock::now());
    ConnectWithin(descriptor, address, left, ServerName());
    const int yes = 1;
    // Commands are short; without this the system could hold one back until earlier data is
    // acknowledged.
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The notifier watches the socket before m_socket is published, since the connection thread
    // may wait on it right afterwards.
    m_notifier->Select(descriptor, AsyncSocketNotifier::kRead | AsyncSocketNotifier::kWrite | AsyncSocketNotifier::kClose);
    std::lock_guard<std::mutex> guard(m_lock);
    if (!StopRequested()) m_socket = descriptor;
}

// Once connected, the thread only waits to be stopped: the replies are
// received on the connection thread that reads them, which spares a hand-over
// between threads for every reception.
void ProxyAgent::DoWork() {}

// Makes one reception and leaves the cutting into lines to ReadReply, which calls it only when no
// complete line is at hand. The wait and recv run without a guard held here; the lock is taken
// just to append the bytes.
ProxyAgent::Received ProxyAgent::Receive(int milliseconds) {
    bool timedOut = false;
    const int socket = WaitOnOwnedSocket(m_lock, m_socket, *m_notifier,
                                         AsyncSocketNotifier::kRead | AsyncSocketNotifier::kClose, milliseconds, &timedOut);
    if (socket < 0) return Received::kEnd;
    if (timedOut) return Received::kTimedOut;
    char buffer[16384];  // a 10 KB mail in one or two receptions
    for (;;) {
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got > 0) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_received.Append(buffer, static_cast<std::size_t>(got));
            return Received::kData;
        }
        if (got == 0) return Received::kEnd;
        if (errno == EINTR) continue;
        // A wake-up without bytes counts as kData, so ReadReply looks again and waits anew instead
        // of ending the session.
        return errno == EAGAIN || errno == EWOULDBLOCK ? Received::kData : Received::kEnd;
    }
}

void ProxyAgent::SetFailure(const std::string& reason) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_failure.empty()) m_failure = reason;
}

std::string ProxyAgent::ServerName() const { return m_address + ":" + std::to_string(m_port); }

std::string ProxyAgent::FailureReply() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_failure.empty() ? "-ERR the mail server " + ServerName() + " closed the connection" : m_failure;
}

void ProxyAgent::RequestStop() {
    m_endOfData = true;
    try {
        // Wakes a ReadReply that waits for the connect. m_endOfData is set first, so the reader
        // finds the end when it wakes; an exception is swallowed so that the socket is still shut
        // down below.
        m_dataEvent.Set();
    } catch (...) {
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A connect in progress gives up too.
        if (m_socket < 0 && m_descriptor >= 0) ShutdownSocket(m_descriptor);
    }
    // The guard above ends before this call, which is handed the same mutex; a std::mutex cannot
    // be locked twice by one thread.
    CloseOwnedSocket(m_lock, m_socket, *m_notifier);
    ZThinThread::RequestStop();
}

void ProxyAgent::OnStop() { CoUninitialize(); }

// Returns true even when nothing could be sent: a lost server shows up in the ReadReply that
// follows, so callers have one place to handle it. The command word is noted before sending, which
// lets ReadReply recognise the answer to PASS.
bool ProxyAgent::SendCommand(const std::string& line) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastCommand = CommandWord(line);
        if (EqualsIgnoreCase(m_lastCommand, "USER")) m_user = CommandArgument(line);
        if (EqualsIgnoreCase(m_lastCommand, "PASS")) m_password = CommandArgument(line);
    }
    int socket = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        socket = m_socket;
    }
    if (socket < 0) return true;  // shows up as a missing reply
    const std::string data = line + "\r\n";
    try {
        // Sent with m_lock released, so that a stop can take the lock while the send waits for
        // room.
        SendAll(socket, *m_notifier, data.data(), data.size());
    } catch (...) {
    }
    return true;
}

// Each round first tries to cut a line from m_received and only then waits for more. `pending`
// outlives the rounds, so it is handed on from one reception to the next. False means that no
// further line will come or that the line is over kMaxReplyLine.
bool ProxyAgent::ReadReply(std::string& line) {
    std::string pending;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const LineCut cut = TakeReplyLine(m_received, pending, kMaxReplyLine);
            if (cut == LineCut::kTooLong) return false;
            if (cut == LineCut::kLine) {
                line = std::move(pending);
                // The first line of the session is the greeting; from here on the limit for a
                // silent server is m_timeouts.reply instead of the greeting deadline.
                m_greeted = true;
                if (EqualsIgnoreCase(m_lastCommand, "PASS")) {
                    if (line.rfind("+OK", 0) == 0) m_account = {m_address, m_port, m_user, PasswordDigest(m_password)};
                    // Whether accepted or refused, the password is dropped once PASS is answered;
                    // only its digest stays, and only after "+OK". Clearing the command keeps
                    // later lines from being taken for another answer to PASS.
                    m_password.clear();
                    m_lastCommand.clear();
                }
                return true;
            }
            // The end of data: what is left can end no line any more.
            if (m_endOfData.load() && m_received.size() <= 1) return false;
        }
        if (m_endOfData.load()) continue;
        if (!m_connectDone.load()) {
            // The flags are tested again after at most a second, whether or not the event was set.
            WaitForSingleObject(m_dataEvent.Handle(), 1000);
            continue;
        }
        std::chrono::milliseconds wait = m_timeouts.reply;
        if (!m_greeted)
            wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_greetingDeadline - std::chrono::steady_clock::now());
        const Received received = Receive(static_cast<int>(std::max<long long>(wait.count(), 0)));
        if (received == Received::kTimedOut) {
            SetFailure("-ERR mail server " + ServerName() + " did not answer within " +
                       Seconds(m_greeted ? m_timeouts.reply : m_timeouts.greeting));
            RequestStop();
        }
        // The end does not return at once: the next round still hands out complete lines that
        // arrived before it.
        if (received != Received::kData) m_endOfData = true;
    }
}

std::string ProxyAgent::RelayLine(Pop3ConnectionThread& connection, std::string* batch, LinePlace place) {
    constexpr std::size_t kBatchBytes = 32 * 1024;
    std::string line;
    if (!ReadReply(line)) {
        // Before the reply began the mail program hears why; within it, a
        // cut is all it can be told.
        if (place == LinePlace::kFirst) connection.SendLine(FailureReply());
        throw SessionEnded{};
    }
    if (!batch) {
        if (!connection.SendLine(line)) throw SessionEnded{};
        return line;
    }
    batch->append(line).append("\r\n");
    // Keeps the memory for a large mail down to about 32 KB plus one line.
    if (batch->size() >= kBatchBytes) {
        if (!connection.SendBytes(*batch)) throw SessionEnded{};
        batch->clear();
    }
    return line;
}

bool ProxyAgent::HasReceivedLine() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received.View().find("\r\n") != std::string_view::npos;
}

bool ProxyAgent::RelayMultiLine(Pop3ConnectionThread& connection, std::string* kept, std::size_t keepLimit) {
    std::string batch;
    // A negative reply is a single line without a closing ".", so waiting for one would stall the
    // session. The status line stays in `batch` and leaves together with the first lines of the
    // mail.
    if (RelayLine(connection, &batch).rfind("-", 0) == 0) {
        if (!connection.SendBytes(batch)) throw SessionEnded{};
        return false;
    }
    RelayRest(connection, batch, kept, keepLimit);
    return true;
}

void ProxyAgent::RelayRest(Pop3ConnectionThread& connection, std::string& batch, std::string* kept,
                           std::size_t keepLimit) {
    std::size_t size = 0;
    for (;;) {
        // Held back until the whole reply came, a mail would cross the two
        // connections one after the other instead of at once.
        if (!batch.empty() && !HasReceivedLine()) {
            if (!connection.SendBytes(batch)) throw SessionEnded{};
            batch.clear();
        }
        std::string relayed;
        try {
            relayed = RelayLine(connection, &batch, LinePlace::kLater);
        } catch (const SessionEnded&) {
            // What the server sent before it went still reaches the mail program.
            if (!batch.empty()) connection.SendBytes(batch);
            throw;
        }
        if (relayed == ".") break;
        // From here on only the copy matters. The mail program got the line as it came, with its
        // stuffed dot, while the copy loses it: "..end" is kept as ".end".
        if (!kept) continue;
        // The 2 stands for CR LF. With a limit of 32768 and 32760 bytes counted, a line of 10
        // characters brings 32772 and the copy is given up.
        size += relayed.size() + 2;
        if (size > keepLimit) {
            // Relayed whole, but too large to translate: not kept.
            *kept = std::string();
            kept = nullptr;
            continue;
        }
        // One piece for the whole mail, not one per line: the translation
        // thread frees it, and many small blocks freed by another thread
        // slow down the allocations of this one.
        kept->append(relayed, !relayed.empty() && relayed[0] == '.' ? 1 : 0, std::string::npos).append("\r\n");
    }
    if (!batch.empty() && !connection.SendBytes(batch)) throw SessionEnded{};
}

// Returns true once the command was sent and its reply relayed. For a word not listed here nothing
// is sent to the server and false leaves the answer to the caller. SessionEnded is thrown when
// either side is gone.
bool ProxyAgent::HandleCommand(const std::string& line, Pop3ConnectionThread& connection) {
    const std::string word = CommandWord(line);
    // Decides how LIST and UIDL are answered: "LIST 2" expects one line, "LIST" a list through
    // ".". A wrong choice would leave lines to be read as the reply to the next command.
    const bool argument = !CommandArgument(line).empty();
    if (EqualsIgnoreCase(word, "CAPA")) {
        SendCommand(line);
        std::string status;
        if (!ReadReply(status)) {
            connection.SendLine(FailureReply());
            throw SessionEnded{};
        }
        // Gathered whole instead of relayed line by line, because capabilities the proxy cannot
        // carry are left out.
        std::string reply = status + "\r\n";
        if (status.rfind("-", 0) != 0) {
            std::string capability;
            for (;;) {
                if (!ReadReply(capability)) throw SessionEnded{};
                if (capability == ".") break;
                if (CapabilityCarried(capability)) reply.append(capability).append("\r\n");
            }
            reply.append(".\r\n");
        }
        if (!connection.SendBytes(reply)) throw SessionEnded{};
        return true;
    }
    if (EqualsIgnoreCase(word, "STAT") || EqualsIgnoreCase(word, "RSET") || EqualsIgnoreCase(word, "NOOP") ||
        EqualsIgnoreCase(word, "DELE")) {
        SendCommand(line);
        RelayLine(connection);
        return true;
    }
    if (EqualsIgnoreCase(word, "LIST") || EqualsIgnoreCase(word, "UIDL")) {
        SendCommand(line);
        if (argument) {
            RelayLine(connection);
        } else {
            RelayMultiLine(connection);
        }
        return true;
    }
    if (EqualsIgnoreCase(word, "TOP")) {
        SendCommand(line);
        RelayMultiLine(connection);
        return true;
    }
    if (EqualsIgnoreCase(word, "RETR")) {
        if (m_limitBytes == 0) {
            // Read once per session: a registry read for every mail would halve the relay.
            MailerRulePrefs prefs;
            // The preference counts in KB: 32 gives 32 * 1024 = 32768 bytes.
            m_limitBytes = static_cast<std::size_t>(ReadNumberWithDefault(prefs, kMailLimitSizeValue, 32)) * 1024;
        }
        SendCommand(line);
        std::string kept;
        const bool keep = m_translateThread != nullptr;
        if (!RelayMultiLine(connection, keep ? &kept : nullptr, m_limitBytes)) return true;
        // Reached only after the mail was relayed through its "." line, since a cut throws before;
        // half a mail is not translated. An empty `kept` is what a mail over the limit leaves
        // behind.
        if (keep && !kept.empty()) m_translateThread->Enqueue(std::move(kept), Account());
        return true;
    }
    return false;
}

// Only the first word counts, so "EXPIRE 60" is kept for its EXPIRE, while "SASL PLAIN" is
// dropped.
bool CapabilityCarried(const std::string& capability) {
    // What passes the proxy unchanged; STLS, SASL, PIPELINING, UTF8 and the
    // like need commands or a stream the proxy does not carry.
    static const char* const kCarried[] = {"TOP", "UIDL", "USER", "RESP-CODES", "AUTH-RESP-CODE",
                                           "EXPIRE", "LOGIN-DELAY", "IMPLEMENTATION"};
    const std::string word = CommandWord(capability);
    for (const char* carried : kCarried)
        if (EqualsIgnoreCase(word, carried)) return true;
    return false;
}

std::string CommandWord(const std::string& line) { return line.substr(0, line.find(' ')); }

// Everything after the first blank, further blanks included, so a password with blanks stays
// whole: "PASS a b" gives "a b". Without a blank, or with nothing after it, the result is empty.
std::string CommandArgument(const std::string& line) {
    const std::size_t blank = line.find(' ');
    return blank == std::string::npos ? std::string() : line.substr(blank + 1);
}

}  // namespace mv::mail
