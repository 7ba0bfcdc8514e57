#pragma once
// The listener on 127.0.0.1: one connection thread per mail-program
// connection, the agents of the sessions, the translation thread, and the
// collection of finished connections and agents.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "mailproxy/server/async_socket_notifier.h"
#include "mailproxy/server/pop3_agent.h"
#include "mailproxy/server/proxy_agent.h"
#include "mailproxy/server/zthin_thread.h"

namespace mv::mail {

class Pop3ConnectionThread;
class Pop3TranslateThread;

class Pop3ServerThread : public ZThinThread {
public:
    static constexpr std::size_t kDefaultMaxSessions = 32;

    // Makes the translation thread and starts listening.
    explicit Pop3ServerThread(std::size_t maxSessions = kDefaultMaxSessions, ServerTimeouts timeouts = {});
    ~Pop3ServerThread() override;

    // The agent of a new session, kept in the agents set.
    Pop3Agent* CreateAgent();
    // A relay for a session that turns out to have no translated mails.
    Pop3Agent* CreateRelayAgent();
    void AgentFinished(Pop3Agent* agent);
    void ConnectionFinished(Pop3ConnectionThread* connection);
    // Reclaims the finished connections and agents; with force, stops and
    // reclaims them all.
    void GarbageCollection(bool force);
    bool IsTranslating() const;
    bool HaveTranslateMail() const;
    Pop3TranslateThread& TranslateThread() { return *m_translateThread; }
    // Whether the listening socket is open.
    bool Listening();
    std::size_t LiveConnections();
    std::size_t LiveAgents();
    void RequestStop() override;

protected:
    void OnStart() override;
    void DoWork() override;
    void OnStop() override;

private:
    void Listen();
    bool AcceptOne();
    void CloseListener();

    const std::size_t m_maxSessions;
    const ServerTimeouts m_timeouts;
    std::unique_ptr<Pop3TranslateThread> m_translateThread;
    std::mutex m_socketLock;
    int m_socket = -1;
    int m_descriptor = -1;
    std::unique_ptr<AsyncSocketNotifier> m_notifier;
    std::mutex m_connectionsLock;
    std::map<Pop3ConnectionThread*, std::unique_ptr<Pop3ConnectionThread>> m_connections;
    std::set<Pop3ConnectionThread*> m_finishedConnections;
    std::mutex m_agentsLock;
    std::map<Pop3Agent*, std::unique_ptr<Pop3Agent>> m_agents;
    std::set<Pop3Agent*> m_finishedAgents;
};

}  // namespace mv::mail
