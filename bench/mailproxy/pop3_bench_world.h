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

// A session fetching every mail as the user; false when one was missing.
bool FetchAll(unsigned port, const std::string& user);

// The registry in its own folder, the fake engine, the scripted server and
// the proxy listening in front of it.
struct ProxyWorld {
    explicit ProxyWorld(const char* folderPrefix);
    ~ProxyWorld();

    std::string registry;
    std::unique_ptr<testing::FakeEngineInstallation> engine;
    std::unique_ptr<testing::ScriptedServer> server;
    unsigned proxyPort = 0;
    std::unique_ptr<Pop3ServerThread> proxy;
};

}  // namespace mv::mail::bench
