/*
 * Plays both ends of a POP3 session on loopback and runs the proxy between them. ServeMail answers
 * one command at a time and FetchAll reads each reply before it sends the next command, so the two
 * stay in step. The order of setup matters: the registry folder is chosen first, the mail server
 * must have its port next, and the proxy starts last, after its preferences are written. Teardown
 * goes the other way, with the proxy stopped before the engine and the server it uses.
 */
#include "bench/mailproxy/pop3_bench_world.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"

namespace mv::mail::bench {

namespace {

using testing::LineSocket;

// Stops at the first line that reaches 10,240 bytes. No line starts with a dot and each ends in
// CRLF, so the text can be sent without dot-stuffing.
std::string TenKilobyteMail() {
    std::string mail =
        "From: sender@example.com\r\nSubject: Report 1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n";
    while (mail.size() < 10 * 1024) mail += "The figures for this week are in the table below, as usual.\r\n";
    return mail;
}

void Pop3Script(LineSocket& client) {
    static const std::string mail = TenKilobyteMail();
    ServeMail(client, mail);
}

}  // namespace

void ServeMail(LineSocket& client, const std::string& mail) {
    client.SendLine("+OK ready");
    for (;;) {
        const std::string line = client.ReadLine();
        if (line.rfind("<", 0) == 0) return;
        if (line == "QUIT") {
            client.SendLine("+OK");
            return;
        }
        if (line.rfind("RETR", 0) == 0) {
            // The closing dot must stand on a line of its own, so mail has to end in CRLF.
            client.Send("+OK\r\n" + mail + ".\r\n");
        } else if (line.rfind("PASS", 0) == 0) {
            client.SendLine("+OK logged in");
        } else {
            client.SendLine("+OK");
        }
    }
}

bool FetchAll(unsigned port, const std::string& user, int mails) {
    LineSocket client = LineSocket::Connect(port);
    if (client.ReadLine().rfind("+OK", 0) != 0) return false;
    client.SendLine("USER " + user);
    client.ReadLine();
    client.SendLine("PASS secret");
    client.ReadLine();
    bool all = true;
    // POP3 numbers mails from 1. A missing mail only clears the result; the session goes on to
    // QUIT.
    for (int i = 1; i <= mails; ++i) {
        client.SendLine("RETR " + std::to_string(i));
        if (client.ReadUntilDot().back() != ".") all = false;
    }
    client.SendLine("QUIT");
    client.ReadLine();
    return all;
}

ProxyBase::ProxyBase(const char* folderPrefix) {
    std::string folder = std::string("/tmp/") + folderPrefix + "-XXXXXX";
    // mkdtemp replaces the six X characters in place, so the string holds the real folder name
    // afterwards.
    if (!mkdtemp(folder.data())) abort();
    mv::registry::UseFolder(folder);
    registry = folder;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    engine = std::make_unique<testing::FakeEngineInstallation>();
    testing::FakeEngine().record = false;
}

void ProxyBase::StartProxy(unsigned serverPort) {
    proxyPort = testing::FreePort();
    ProxyServerPrefs prefs;
    prefs.WriteInt(kProxyPortValue, static_cast<LONG>(proxyPort));
    prefs.WriteString(kMailServerAddressValue, "127.0.0.1");
    prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(serverPort));
    // Created after the preferences are written. The wait below lets callers connect as soon as
    // StartProxy returns.
    proxy = std::make_unique<Pop3ServerThread>();
    while (!proxy->Listening()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// May be called twice: a derived destructor calls it first and ~ProxyBase again, when proxy is
// already null.
void ProxyBase::StopProxy() {
    if (proxy) proxy->Stop();
    proxy.reset();
}

ProxyBase::~ProxyBase() {
    StopProxy();
    engine.reset();
    CoUninitialize();
    std::error_code error;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(registry, error);
}

ProxyWorld::ProxyWorld(const char* folderPrefix) : ProxyBase(folderPrefix) {
    server = std::make_unique<testing::ScriptedServer>(Pop3Script);
    StartProxy(server->Port());
}

// A derived class's members are destroyed before the base destructor runs, so leaving the stop to
// ~ProxyBase would end the server first.
ProxyWorld::~ProxyWorld() {
    StopProxy();  // before its server goes
    server.reset();
}

}  // namespace mv::mail::bench
