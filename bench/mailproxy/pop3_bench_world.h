#pragma once
// What the POP3 benchmarks share: a scripted POP3 server holding 50 mails of
// 10 KB, the proxy relaying to it over a fake engine, and a session that
// fetches every mail.

#include <memory>
#include <string>

#include "mailproxy/server/pop3_server_thread.h"
#include "mailproxy/server/tests/pop3_peers.h"
#include "mailproxy/translate/testing/fake_engine.h"

namespace mv::mail::bench {

constexpr int kMails = 50;

// A POP3 server's side of a session in which every mailbox holds `mail` at
// every number (dot-stuffed, CRLF lines).
void ServeMail(testing::LineSocket& client, const std::string& mail);

// A session fetching every mail (the first `mails`) as the user with the
// password "secret"; false when one was missing.
bool FetchAll(unsigned port, const std::string& user, int mails = kMails);

// The registry in its own folder and the fake engine; StartProxy puts the
// proxy in front of a mail server.
struct ProxyBase {
    explicit ProxyBase(const char* folderPrefix);
    ~ProxyBase();
    void StartProxy(unsigned serverPort);
    void StopProxy();

    std::string registry;
    std::unique_ptr<testing::FakeEngineInstallation> engine;
    unsigned proxyPort = 0;
    std::unique_ptr<Pop3ServerThread> proxy;
};

// The proxy in front of the scripted server.
struct ProxyWorld : ProxyBase {
    explicit ProxyWorld(const char* folderPrefix);
    ~ProxyWorld();

    std::unique_ptr<testing::ScriptedServer> server;
};

// The two fetches of one round of a ratio; which goes first changes from
// round to round, so that neither always follows the other.
template <typename Direct, typename Relayed>
void InTurns(bool& directFirst, Direct direct, Relayed relayed) {
    if (directFirst) {
        direct();
        relayed();
    } else {
        relayed();
        direct();
    }
    directFirst = !directFirst;
}

}  // namespace mv::mail::bench
