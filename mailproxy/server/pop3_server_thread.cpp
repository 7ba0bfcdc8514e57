/*
 * Accepts mail-program connections on the loopback address and owns what serves them: one
 * connection thread per accepted socket, the agents of the sessions and the translation thread.
 * OnStart opens the listener, DoWork accepts one connection at a time, and OnStop takes everything
 * down in order. Connections and agents live in maps keyed by their own address; when one reports
 * itself finished it only joins a set, and GarbageCollection later stops and destroys it. The
 * listener, the connections and the agents each have their own lock.
 */
#include "mailproxy/server/pop3_server_thread.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "mailproxy/mail/mail_messages.h"
#include "mailproxy/server/pop3_connection_thread.h"
#include "mailproxy/server/pop3_translate_thread.h"
#include "mailproxy/server/proxy_agent.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/com/apartment.h"

namespace mv::mail {
namespace {

// Thrown inside Listen and caught in OnStart, which only needs to know that listening failed.
struct ListenFailed {};

void Warn(UINT id) {
    std::string text;
    if (LoadResourceString(id, text)) WarningBox(text);
}

// A dotted address passes without a lookup. A name is looked up for IPv4 only, so a host that has
// just IPv6 addresses counts as not found.
bool Resolvable(const std::string& address) {
    in_addr dotted{};
    if (inet_pton(AF_INET, address.c_str(), &dotted) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const bool ok = getaddrinfo(address.c_str(), nullptr, &hints, &found) == 0 && found;
    if (found) freeaddrinfo(found);
    return ok;
}

// Takes ownership out of a map under its lock.
template <class T>
std::unique_ptr<T> TakeOut(std::map<T*, std::unique_ptr<T>>& map, T* key) {
    // An unknown key gives null. The object itself does not move, so raw pointers to it stay valid
    // while the returned owner lives.
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    std::unique_ptr<T> owned = std::move(it->second);
    map.erase(it);
    return owned;
}

}  // namespace

Pop3ServerThread::Pop3ServerThread(std::size_t maxSessions, ServerTimeouts timeouts)
    : m_maxSessions(maxSessions),
      m_timeouts(timeouts),
      m_translateThread(std::make_unique<Pop3TranslateThread>()),
      m_notifier(std::make_unique<AsyncSocketNotifier>()) {
    // Started in the body, when all members are initialized, because the new thread uses the
    // translation thread and the notifier.
    Start();
}

Pop3ServerThread::~Pop3ServerThread() {
    if (m_descriptor >= 0) close(m_descriptor);
}

void Pop3ServerThread::OnStart() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    try {
        Listen();
    } catch (...) {
        // A port that cannot be bound or listened on ends the thread instead of letting the
        // exception leave it.
        RequestStop();
    }
    Wake();
}

void Pop3ServerThread::Listen() {
    DWORD port = kDefaultPop3Port;
    std::string serverAddress;
    DWORD serverPort = kDefaultPop3Port;
    {
        ProxyServerPrefs prefs;
        port = ReadProxyPort(prefs);
        prefs.ReadString(kMailServerAddressValue, serverAddress);
        serverPort = ReadMailServerPort(prefs);
    }
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return;
    // Stored before bind and listen can fail, so that OnStop or the destructor still closes the
    // descriptor after a throw.
    m_descriptor = descriptor;
    if ((serverAddress == "localhost" || serverAddress == "127.0.0.1") && serverPort == port) {
        // The proxy still listens; each relay refuses to connect to itself.
        Warn(IDS_SETTINGS_CONFLICT);
    }
    const int yes = 1;
    // Lets a restarted proxy bind while old connections on the port are still in TIME_WAIT.
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) throw ListenFailed{};
    m_notifier->Select(descriptor, AsyncSocketNotifier::kAccept | AsyncSocketNotifier::kClose);
    if (listen(descriptor, SOMAXCONN) != 0) throw ListenFailed{};
    std::lock_guard<std::mutex> guard(m_socketLock);
    // Set only after listen succeeded and while no stop is requested; until then m_socket is -1
    // and Listening answers false.
    if (!StopRequested()) m_socket = descriptor;
}

bool Pop3ServerThread::Listening() {
    std::lock_guard<std::mutex> guard(m_socketLock);
    return m_socket >= 0;
}

void Pop3ServerThread::DoWork() {
    try {
        while (AcceptOne()) {
        }
    } catch (...) {
        RequestStop();
    }
}

bool Pop3ServerThread::AcceptOne() {
    const int listening = WaitOnOwnedSocket(m_socketLock, m_socket, *m_notifier,
                                            AsyncSocketNotifier::kAccept | AsyncSocketNotifier::kClose);
    if (listening < 0) return false;
    const int accepted = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    // These errors concern one connection attempt or an early wakeup, so true keeps DoWork
    // accepting; other errors end its loop.
    if (accepted < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED;
    GarbageCollection(false);

    std::string serverAddress;
    bool settingsRead = true;
    try {
        ProxyServerPrefs prefs;
        prefs.ReadString(kMailServerAddressValue, serverAddress);
    } catch (...) {
        // Unreadable settings skip the address check below, and the connection is served rather
        // than refused.
        settingsRead = false;
    }
    const auto refuse = [accepted](const std::string& reply) {
        const std::string line = reply + "\r\n";
        // MSG_DONTWAIT keeps a slow client from holding up the accepting thread, and MSG_NOSIGNAL
        // prevents a SIGPIPE when the client has already gone.
        static_cast<void>(send(accepted, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
        close(accepted);
    };
    if (settingsRead && !Resolvable(serverAddress)) {
        // The mail program hears why before the warning waits for the user.
        refuse("-ERR mail server " + serverAddress + " not found");
        Warn(IDS_SERVER_NOT_FOUND);
        return true;
    }
    // Checked before the guard below is taken, since LiveConnections locks the same non-recursive
    // mutex. Only this function adds connections, so the count cannot grow in between. With a
    // limit of 32, the 33rd live session is refused.
    if (LiveConnections() >= m_maxSessions) {
        refuse("-ERR too many sessions");
        return true;
    }
    // Kept before its thread can report itself finished: a session that
    // fails at once would otherwise never be collected.
    std::lock_guard<std::mutex> guard(m_connectionsLock);
    auto connection = std::make_unique<Pop3ConnectionThread>(accepted, *this);
    Pop3ConnectionThread* key = connection.get();
    m_connections.emplace(key, std::move(connection));
    return true;
}

// The map owns the agent and the caller gets a plain pointer. It must not be used after
// AgentFinished, as the next collection may destroy the agent.
Pop3Agent* Pop3ServerThread::CreateAgent() {
    std::unique_ptr<Pop3Agent> agent = m_translateThread->GetPop3Agent(m_timeouts);
    Pop3Agent* key = agent.get();
    std::lock_guard<std::mutex> guard(m_agentsLock);
    m_agents.emplace(key, std::move(agent));
    return key;
}

// Unlike CreateAgent, makes a relay even while translated mails are waiting.
Pop3Agent* Pop3ServerThread::CreateRelayAgent() {
    auto agent = std::make_unique<ProxyAgent>(m_translateThread->MailServerAddress(),
                                              m_translateThread->MailServerPort(), m_translateThread.get(),
                                              m_timeouts);
    Pop3Agent* key = agent.get();
    std::lock_guard<std::mutex> guard(m_agentsLock);
    m_agents.emplace(key, std::move(agent));
    return key;
}

void Pop3ServerThread::AgentFinished(Pop3Agent* agent) {
    std::lock_guard<std::mutex> guard(m_agentsLock);
    // Agents no longer in the map are ignored, so the finished set stays a subset of the map; a
    // repeated report changes nothing.
    if (m_agents.count(agent)) m_finishedAgents.insert(agent);
}

void Pop3ServerThread::ConnectionFinished(Pop3ConnectionThread* connection) {
    std::lock_guard<std::mutex> guard(m_connectionsLock);
    if (m_connections.count(connection)) m_finishedConnections.insert(connection);
}

std::size_t Pop3ServerThread::LiveConnections() {
    std::lock_guard<std::mutex> guard(m_connectionsLock);
    // Cannot wrap below zero, because finished entries are also in the map: 5 held with 2 finished
    // gives 3.
    return m_connections.size() - m_finishedConnections.size();
}

std::size_t Pop3ServerThread::LiveAgents() {
    std::lock_guard<std::mutex> guard(m_agentsLock);
    return m_agents.size() - m_finishedAgents.size();
}

void Pop3ServerThread::GarbageCollection(bool force) {
    // Threads are taken out under the small locks and stopped without them:
    // a stopping thread reports itself finished under the same lock.
    std::vector<std::unique_ptr<Pop3ConnectionThread>> connections;
    {
        std::lock_guard<std::mutex> guard(m_connectionsLock);
        if (force) {
            for (auto& entry : m_connections) connections.push_back(std::move(entry.second));
            m_connections.clear();
            m_finishedConnections.clear();
        } else {
            // All of them: without a tray nothing else collects, and a
            // session may finish more than one agent.
            for (Pop3ConnectionThread* finished : m_finishedConnections)
                connections.push_back(TakeOut(m_connections, finished));
            m_finishedConnections.clear();
        }
    }
    for (auto& connection : connections) connection->Stop();
    // Connections are destroyed before any agent is taken out, because a connection thread holds a
    // plain pointer to its agent.
    connections.clear();
    std::vector<std::unique_ptr<Pop3Agent>> agents;
    {
        std::lock_guard<std::mutex> guard(m_agentsLock);
        if (force) {
            for (auto& entry : m_agents) agents.push_back(std::move(entry.second));
            m_agents.clear();
            m_finishedAgents.clear();
        } else {
            for (Pop3Agent* finished : m_finishedAgents) agents.push_back(TakeOut(m_agents, finished));
            m_finishedAgents.clear();
        }
    }
    for (auto& agent : agents) agent->Stop();
}

// A mail being worked on stays in the queue until its attempt ends, so this remains true during
// its translation.
bool Pop3ServerThread::IsTranslating() const { return m_translateThread && m_translateThread->HasMailsToTranslate(); }

bool Pop3ServerThread::HaveTranslateMail() const { return m_translateThread && m_translateThread->HasTranslatedMails(); }

void Pop3ServerThread::CloseListener() {
    CloseOwnedSocket(m_socketLock, m_socket, *m_notifier);
}

void Pop3ServerThread::RequestStop() {
    CloseListener();
    ZThinThread::RequestStop();
}

void Pop3ServerThread::OnStop() {
    CloseListener();
    {
        std::lock_guard<std::mutex> guard(m_socketLock);
        if (m_descriptor >= 0) close(m_descriptor);  // the port is free again
        // Keeps the destructor from closing the number again, which could by then belong to
        // another open file.
        m_descriptor = -1;
    }
    // The sessions go first, so that the mails they fetched are still translated.
    GarbageCollection(true);
    if (m_translateThread) m_translateThread->Stop();
    CoUninitialize();
}

}  // namespace mv::mail
