#pragma once
// One mail-program connection: the POP3 session's greeting and
// authorization state here, the transaction state through the agent.
#include <memory>
#include <mutex>
#include <string>

#include "mailproxy/server/async_socket_notifier.h"
#include "mailproxy/server/pop3_agent.h"

namespace mv::mail {

class Pop3ServerThread;

class Pop3ConnectionThread : public ZThinThread {
public:
    static constexpr std::size_t kMaxCommandLine = 1024;

    // Takes the accepted socket and the session's agent, starts the thread.
    Pop3ConnectionThread(int socket, Pop3ServerThread& server);
    ~Pop3ConnectionThread() override;

    // The line and CR LF sent whole.
    bool SendLine(const std::string& line) { return SendBytes(line + "\r\n"); }
    // Lines already ended by CR LF, sent whole in as few sends as the socket allows.
    bool SendBytes(const std::string& bytes);
    // One command line without its CR LF; false when the connection ended,
    // was closed or sent a line longer than the limit.
    bool ReadLine(std::string& line);
    void RequestStop() override;

protected:
    void OnStart() override;
    void DoWork() override;
    void OnStop() override;

private:
    // True when the session ended with QUIT.
    bool Session();
    bool ForwardToAgent(const std::string& line);
    bool SendUnknownCommand(const std::string& word);
    // After PASS to a session that found translated mails waiting: serve
    // those of its account, or go on as a relay. False ends the session.
    bool SettleAgentAfterLogin(const std::string& passLine);
    Pop3Agent* Agent();

    Pop3ServerThread* m_server;
    std::mutex m_socketLock;
    std::mutex m_sendLock;
    std::mutex m_agentLock;
    int m_socket;
    const int m_descriptor;
    Pop3Agent* m_agent = nullptr;
    std::unique_ptr<AsyncSocketNotifier> m_notifier;
    std::string m_buffer;
};

}  // namespace mv::mail
