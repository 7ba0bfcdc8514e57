/*
 * Serves one mail program's POP3 connection: command lines are read from the socket, led through
 * the login states and answered by an agent. After PASS the agent may change from the server of
 * translated mails to a relay, so m_agent is read under m_agentLock each time it is needed.
 * m_socketLock guards m_socket, which turns -1 at closing, and m_sendLock keeps replies whole.
 * DoWork runs the session and then gives the agent back.
 */
#include "mailproxy/server/pop3_connection_thread.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "mailproxy/mail/mail_text.h"
#include "mailproxy/server/pop3_lines.h"
#include "mailproxy/server/pop3_server_thread.h"
#include "mailproxy/server/pop3_translate_thread.h"
#include "mailproxy/server/proxy_agent.h"
#include "mailproxy/server/translate_agent.h"
#include "platform/com/apartment.h"

namespace mv::mail {

Pop3ConnectionThread::Pop3ConnectionThread(int socket, Pop3ServerThread& server)
    : m_server(&server), m_socket(socket), m_descriptor(socket) {
    // Replies go out line by line; none waits for the acknowledgement of the last.
    const int yes = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    m_notifier = std::make_unique<AsyncSocketNotifier>();
    m_agent = server.CreateAgent();
    // Last, because OnStart uses the notifier and DoWork the agent.
    Start();
}

// m_socket may be -1 by now; m_descriptor keeps the number, which stays taken until here, so no
// other connection can get it while a thread still uses it.
Pop3ConnectionThread::~Pop3ConnectionThread() { close(m_descriptor); }

// The lock covers reading the pointer, not the use of the agent afterwards.
Pop3Agent* Pop3ConnectionThread::Agent() {
    std::lock_guard<std::mutex> guard(m_agentLock);
    return m_agent;
}

void Pop3ConnectionThread::OnStart() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        m_notifier->Select(m_descriptor, AsyncSocketNotifier::kRead | AsyncSocketNotifier::kClose);
    } catch (...) {
        // With m_socket at -1, reading and sending fail at once and the session ends.
        RequestStop();
    }
    Wake();
}

void Pop3ConnectionThread::RequestStop() {
    // Can be called repeatedly: a socket that is already -1 is left alone.
    CloseOwnedSocket(m_socketLock, m_socket, *m_notifier);
    // A session waiting for the mail server wakes too.
    if (Pop3Agent* agent = Agent()) agent->RequestStop();
    ZThinThread::RequestStop();
}

void Pop3ConnectionThread::OnStop() {
    m_server->ConnectionFinished(this);
    CoUninitialize();
}

void Pop3ConnectionThread::DoWork() {
    bool quit = false;
    try {
        quit = Session();
    } catch (...) {
    }
    Pop3Agent* agent = nullptr;
    {
        // Taken out under the lock before it is given back, so that a later RequestStop from
        // another thread no longer finds it.
        std::lock_guard<std::mutex> guard(m_agentLock);
        agent = m_agent;
        m_agent = nullptr;
    }
    if (agent) {
        try {
            // An exception here must not keep the agent from being stopped and handed to
            // AgentFinished.
            agent->EndSession(quit);
        } catch (...) {
        }
        // Its thread ends now, not at the next collection.
        agent->RequestStop();
        agent->Wake();
        m_server->AgentFinished(agent);
    }
    RequestStop();
}

bool Pop3ConnectionThread::SendBytes(const std::string& bytes) {
    // Held for the whole send, so that the bytes of two callers cannot mix. m_socketLock is held
    // just for the copy, so a close can get in while SendAll waits for room.
    std::lock_guard<std::mutex> guard(m_sendLock);
    int socket = -1;
    {
        std::lock_guard<std::mutex> socketGuard(m_socketLock);
        socket = m_socket;
    }
    if (socket < 0) return false;
    try {
        SendAll(socket, *m_notifier, bytes.data(), bytes.size());
    } catch (...) {
        return false;
    }
    return true;
}

bool Pop3ConnectionThread::ReadLine(std::string& line) {
    for (;;) {
        // Bytes behind the first line stay in m_buffer, so commands that arrive together come out
        // one per call without another recv.
        const LineCut cut = TakeCommandLine(m_buffer, line, kMaxCommandLine);
        if (cut == LineCut::kLine) return true;
        if (cut == LineCut::kTooLong) break;
        const int socket =
            WaitOnOwnedSocket(m_socketLock, m_socket, *m_notifier, AsyncSocketNotifier::kRead | AsyncSocketNotifier::kClose);
        if (socket < 0) return false;
        char chunk[1024];
        const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        if (got == 0) return false;
        if (got < 0) {
            // Wait can end without data, so an empty socket just means another round.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
    SendLine("-ERR command line too long");
    return false;
}

// True means that one reply line was passed on, which may be an "-ERR"; false ends the session.
bool Pop3ConnectionThread::ForwardToAgent(const std::string& line) {
    Pop3Agent* agent = Agent();
    if (!agent || !agent->SendCommand(line)) return false;
    std::string reply;
    if (!agent->ReadReply(reply)) {
        SendLine(agent->FailureReply());
        return false;
    }
    return SendLine(reply);
}

bool Pop3ConnectionThread::SendUnknownCommand(const std::string& word) {
    return SendLine("-ERR Unknown command: " + word);
}

bool Pop3ConnectionThread::SettleAgentAfterLogin(const std::string& passLine) {
    auto* serving = dynamic_cast<TranslateAgent*>(Agent());
    if (!serving) return ForwardToAgent(passLine);
    std::string reply;
    // The serving agent's answer is held back until its mails are known, since the mail program
    // must get one reply to PASS, from whichever agent carries on.
    serving->SendCommand(passLine);
    serving->ReadReply(reply);
    const MailAccount account{m_server->TranslateThread().MailServerAddress(), m_server->TranslateThread().MailServerPort(),
                              serving->User(), PasswordDigest(serving->Password())};
    auto mails = m_server->TranslateThread().TakeTranslatedMails(account);
    if (!mails.empty()) {
        serving->Serve(account, std::move(mails));
        return SendLine(reply);
    }
    // None of this account's: the session goes on as a relay that logs in again.
    const std::string user = serving->User();
    Pop3Agent* relay = m_server->CreateRelayAgent();
    {
        // Swapped before the reads below, so that RequestStop reaches the relay while it waits for
        // the mail server.
        std::lock_guard<std::mutex> guard(m_agentLock);
        m_agent = relay;
    }
    serving->RequestStop();
    serving->Wake();
    m_server->AgentFinished(serving);
    std::string line;
    if (!relay->ReadReply(line)) {  // the server's greeting
        SendLine(relay->FailureReply());
        return false;
    }
    // The mail program already had its answer to USER from the serving agent, so the relay's
    // greeting and a positive USER reply are dropped. A refusal goes out as the answer to PASS.
    relay->SendCommand("USER " + user);
    if (!relay->ReadReply(line)) {
        SendLine(relay->FailureReply());
        return false;
    }
    if (line.rfind("-", 0) == 0) return SendLine(line);
    return ForwardToAgent(passLine);
}

bool Pop3ConnectionThread::Session() {
    std::string greeting;
    Pop3Agent* agent = Agent();
    if (!agent) return false;
    if (!agent->ReadReply(greeting)) {
        // A mail server that cannot be reached or stays silent: the mail
        // program hears why instead of a closed connection.
        SendLine(agent->FailureReply());
        return false;
    }
    if (!SendLine(greeting)) return false;
    // 0 waits for USER, 1 for PASS, 2 is the transaction state. A command out of place is answered
    // as unknown and leaves the state as it is.
    int state = 0;
    std::string line;
    while (ReadLine(line)) {
        const std::string word = CommandWord(line);
        // Accepted in every state. The result reaches EndSession as `quit`, so a QUIT whose reply
        // could not be passed on does not count as one.
        if (EqualsIgnoreCase(word, "QUIT")) return ForwardToAgent(CanonicalCommand(line));
        bool ok = true;
        if (EqualsIgnoreCase(word, "CAPA")) {
            // Mail programs ask first, before logging in.
            Pop3Agent* current = Agent();
            if (!current) return false;
            if (!current->HandleCommand(CanonicalCommand(line), *this)) ok = SendUnknownCommand(word);
        } else if (state == 0) {
            if (EqualsIgnoreCase(word, "USER")) {
                ok = ForwardToAgent(line);
                if (ok) state = 1;
            } else {
                ok = SendUnknownCommand(word);
            }
        } else if (state == 1) {
            if (EqualsIgnoreCase(word, "PASS")) {
                ok = SettleAgentAfterLogin(line);
                if (ok) state = 2;
            } else {
                ok = SendUnknownCommand(word);
            }
        } else {
            // Read anew, as `agent` from the greeting may have been replaced at PASS.
            Pop3Agent* current = Agent();
            if (!current) return false;
            // The agent and the server see the same arguments, so that both
            // agree on which answers have many lines.
            if (!current->HandleCommand(CanonicalCommand(line), *this)) ok = SendUnknownCommand(word);
        }
        if (!ok) return false;
    }
    return false;
}

}  // namespace mv::mail
