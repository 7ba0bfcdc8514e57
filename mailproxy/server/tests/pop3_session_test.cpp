// The proxy between a real client socket and a scripted POP3 server on
// loopback ports, with the engine stand-in for translation.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mailproxy/mail/mail_messages.h"
#include "mailproxy/server/pop3_server_thread.h"
#include "mailproxy/server/tests/pop3_peers.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "platform/com/apartment.h"

namespace mv::mail {
namespace {

using namespace std::chrono_literals;
using testing::LineSocket;
using testing::ScriptedServer;
using Lines = std::vector<std::string>;

// Held as the author wrote it, without dot stuffing. The script adds the second dot when it sends
// the mail, and the tests add it to what they expect on the wire.
const Lines kEnglishMail = {"From: Carol <carol@example.com>", "To: alice@example.com", "Subject: Lunch",
                            "Content-Type: text/plain; charset=us-ascii", "", "Shall we meet for lunch?",
                            ".A line that begins with a dot.", "See you."};

// A small POP3 server: any user, password "secret", two mails.
void MailServerScript(LineSocket& client) {
    client.SendLine("+OK scripted server ready");
    for (;;) {
        const std::string line = client.ReadLine();
        if (line == "<closed>" || line == "<timeout>") return;
        // Without a space find gives npos, and substr then takes the whole line, so "STAT" and
        // "STAT " both give the word STAT. Branches that compare line instead of word need the
        // exact text, which lets tests see what the proxy passed on.
        const std::string word = line.substr(0, line.find(' '));
        if (word == "QUIT") {
            client.SendLine("+OK bye");
            return;
        } else if (word == "USER" || word == "user") {
            client.SendLine("+OK user " + line.substr(5));
        } else if (word == "PASS") {
            client.SendLine(line == "PASS secret" ? "+OK logged in" : "-ERR wrong password");
        } else if (word == "STAT") {
            client.SendLine("+OK 2 320");
        } else if (line == "CAPA") {
            // Names more than the proxy passes on: STLS, SASL and PIPELINING have to be missing
            // from what a client of the proxy sees.
            client.Send("+OK\r\nTOP\r\nSTLS\r\nUIDL\r\nSASL PLAIN LOGIN\r\nPIPELINING\r\nUSER\r\nRESP-CODES\r\n.\r\n");
        } else if (line == "LIST" || line == "list") {
            client.Send("+OK 2 messages\r\n1 120\r\n2 200\r\n.\r\n");
        } else if (word == "LIST") {
            client.SendLine("+OK 1 120");
        } else if (word == "UIDL") {
            // A refusal is a single line even for a command whose success has many, so a relay
            // that waited for the "." line here would hang.
            client.SendLine("-ERR UIDL not supported");
        } else if (line == "RETR 1") {
            std::string reply = "+OK 120 octets\r\n";
            for (const std::string& mailLine : kEnglishMail)
                reply += (mailLine.rfind(".", 0) == 0 ? "." : "") + mailLine + "\r\n";
            client.Send(reply + ".\r\n");
        } else if (word == "RETR" && std::atoi(line.c_str() + 5) >= 3) {
            // Mails 3 and up: each a mail of its own.
            const std::string number = line.substr(5);
            client.Send("+OK\r\nMessage-ID: <" + number + "@example.com>\r\nSubject: Lunch " + number +
                        "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nShall we meet for lunch?\r\n.\r\n");
        } else if (word == "RETR") {
            // RETR 2 ends here although LIST announces two mails; that gives the tests a refused
            // RETR, which must queue nothing for translation.
            client.SendLine("-ERR no such message");
        } else if (word == "NOOP") {
            // A reply cut anywhere, between CR and LF too.
            for (const char* piece : {"+O", "K spl", "it\r", "\n"}) {
                // The pause after each piece makes it likely that the proxy receives them one by
                // one, so that it has to join "+OK split" itself.
                client.Send(piece);
                std::this_thread::sleep_for(20ms);
            }
        } else if (word == "TOP") {
            client.Send("+OK\r\nFrom: x\r\n");
            // Leaving the script destroys its LineSocket, which closes the connection without the
            // "." line.
            return;  // gone in the middle of the reply
        } else {
            client.SendLine("-ERR unknown");
        }
    }
}

class Pop3SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        engine = std::make_unique<testing::FakeEngineInstallation>();
        // The proxy's threads may call the hook while the test reads the list, so both sides take
        // warningsLock.
        SetWarningBoxHook([this](const std::string& text) {
            std::lock_guard<std::mutex> guard(warningsLock);
            warnings.push_back(text);
        });
    }
    void TearDown() override {
        // The proxy goes first: its threads may still use the engine or call the hook, which
        // refers to this fixture.
        StopProxy();
        engine.reset();
        SetWarningBoxHook(nullptr);
        CoUninitialize();
    }

    void Configure(const std::string& serverAddress, unsigned serverPort) {
        ProxyServerPrefs prefs;
        prefs.WriteInt(kProxyPortValue, static_cast<LONG>(proxyPort));
        prefs.WriteString(kMailServerAddressValue, serverAddress);
        prefs.WriteInt(kMailServerPortValue, static_cast<LONG>(serverPort));
    }
    void StartProxy(std::size_t maxSessions = Pop3ServerThread::kDefaultMaxSessions, ServerTimeouts timeouts = {}) {
        proxy = std::make_unique<Pop3ServerThread>(maxSessions, timeouts);
        // Listening starts on the proxy's own time, so this polls for up to 500 times 10 ms, about
        // 5 s. A client connecting earlier would be refused.
        for (int i = 0; i < 500 && !proxy->Listening(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(proxy->Listening());
    }
    void StopProxy() {
        // Does nothing without a proxy, so a test may stop it itself and TearDown can call this
        // again.
        if (proxy) proxy->Stop();
        proxy.reset();
    }
    LineSocket Client() { return LineSocket::Connect(proxyPort); }
    // A client past the greeting, USER and PASS with the right password.
    LineSocket LoggedIn(const std::string& user) {
        // The three replies are read and dropped, because their text depends on whether the proxy
        // relays or serves translated mail. Reading them keeps the next ReadLine in step with the
        // next command. The returned socket takes its buffer along.
        LineSocket client = Client();
        client.ReadLine();
        client.SendLine("USER " + user);
        client.ReadLine();
        client.SendLine("PASS secret");
        client.ReadLine();
        return client;
    }
    bool WaitFor(const std::function<bool()>& condition) {
        // Looks at least once and gives up after 1000 pauses of 10 ms, about 10 s plus the time
        // the condition itself takes. The condition runs on the test's thread and may lock or
        // collect.
        for (int i = 0; i < 1000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    std::string Warning(UINT id) {
        std::string text;
        LoadResourceString(id, text);
        return text;
    }

    // gtest makes a new fixture object for each test, so each test gets a port picked for it.
    unsigned proxyPort = testing::FreePort();
    std::unique_ptr<testing::FakeEngineInstallation> engine;
    std::unique_ptr<Pop3ServerThread> proxy;
    std::mutex warningsLock;
    Lines warnings;
};

// The greeting tells the two modes apart. With no translated mail waiting the server's own
// greeting is relayed; with some waiting the proxy must greet by itself, since it cannot know yet
// whose session this is. It decides once the login is complete.
TEST_F(Pop3SessionTest, RelayThenTranslatedMailsForTheirAccountOnly) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();

    {  // Session 1: relayed as the server answers.
        LineSocket client = Client();
        EXPECT_EQ("+OK scripted server ready", client.ReadLine());
        // Lower case here and in "list" below: the proxy has to recognize the commands in either
        // case, and needs the user name to file the mail under alice.
        client.SendLine("user alice");
        EXPECT_EQ("+OK user alice", client.ReadLine());
        client.SendLine("PASS secret");
        EXPECT_EQ("+OK logged in", client.ReadLine());
        client.SendLine("list");
        EXPECT_EQ((Lines{"+OK 2 messages", "1 120", "2 200", "."}), client.ReadUntilDot());
        client.SendLine("LIST 1");
        EXPECT_EQ("+OK 1 120", client.ReadLine());
        client.SendLine("UIDL");
        EXPECT_EQ("-ERR UIDL not supported", client.ReadLine());
        client.SendLine("NOOP");
        EXPECT_EQ("+OK split", client.ReadLine());
        client.SendLine("RETR 2");
        EXPECT_EQ("-ERR no such message", client.ReadLine());
        client.SendLine("RETR 1");
        Lines expected{"+OK 120 octets"};
        // Relayed mail has to come out as it was sent, with the stuffing dot still in place.
        for (const std::string& line : kEnglishMail) expected.push_back((line[0] == '.' ? "." : "") + line);
        expected.push_back(".");
        EXPECT_EQ(expected, client.ReadUntilDot());
        client.SendLine("QUIT");
        EXPECT_EQ("+OK bye", client.ReadLine());
        EXPECT_TRUE(client.Closed());
    }
    // The result is kept instead of asserted at once, so that the number of translated texts is
    // reported even when the wait ran out.
    const bool translated = WaitFor([&] { return proxy->HaveTranslateMail(); });
    EXPECT_EQ(1u, testing::FakeEngine().sources.size()) << "one paragraph, one RETR -ERR queued nothing";
    ASSERT_TRUE(translated) << proxy->IsTranslating();

    {  // Another user: relayed, the translated mail is not offered.
        LineSocket client = Client();
        EXPECT_EQ("+OK Welcome to the MV POP3 Proxy Server", client.ReadLine());
        client.SendLine("USER bob");
        // A bare "+OK" is the proxy's own answer; the scripted server would have repeated the
        // name. The reply to PASS below is the server's, which shows that the proxy logged in
        // there with both commands once it found nothing for bob.
        EXPECT_EQ("+OK", client.ReadLine());
        client.SendLine("PASS secret");
        EXPECT_EQ("+OK logged in", client.ReadLine());
        client.SendLine("STAT");
        EXPECT_EQ("+OK 2 320", client.ReadLine());
        client.SendLine("QUIT");
        EXPECT_EQ("+OK bye", client.ReadLine());
    }
    EXPECT_TRUE(proxy->HaveTranslateMail());

    {  // Alice again: the proxy serves her translated mail.
        LineSocket client = Client();
        EXPECT_EQ("+OK Welcome to the MV POP3 Proxy Server", client.ReadLine());
        client.SendLine("USER alice");
        EXPECT_EQ("+OK", client.ReadLine());
        client.SendLine("PASS secret");
        // Again a bare "+OK" and not "+OK logged in": this session is served by the proxy.
        EXPECT_EQ("+OK", client.ReadLine());
        // A session takes its mails out of the waiting store while it runs, so nobody else is
        // offered them.
        EXPECT_FALSE(proxy->HaveTranslateMail());
        client.SendLine("RETR 1");
        const Lines mail = client.ReadUntilDot();
        ASSERT_GE(mail.size(), 3u);
        EXPECT_EQ("+OK", mail[0]);
        // Adds up the octets that STAT and LIST must announce. The dotted line has 31 characters,
        // arrives with 32, and counts 32 + 2 - 1 = 33 with its CR LF. The blank line counts 2:
        // index 0 of an empty string is the null character, not a dot. The "+OK" and "." lines are
        // left out.
        std::size_t size = 0;
        // The message's own bytes: without the end line and the stuffing dots.
        for (std::size_t i = 1; i + 1 < mail.size(); ++i) size += mail[i].size() + 2 - (mail[i][0] == '.' ? 1 : 0);
        EXPECT_NE(mail.end(), std::find(mail.begin(), mail.end(), "Subject: TR: Lunch"));
        EXPECT_NE(mail.end(), std::find(mail.begin(), mail.end(), "..A line that begins with a dot."))
            << "stuffed on the way out";
        client.SendLine("STAT");
        EXPECT_EQ("+OK 1 " + std::to_string(size), client.ReadLine());
        client.SendLine("LIST");
        EXPECT_EQ((Lines{"+OK", "1 " + std::to_string(size), "."}), client.ReadUntilDot());
        client.SendLine("UIDL");
        const Lines uidl = client.ReadUntilDot();
        // The status line, one mail and the "." line. The entry is "1 " followed by an id of 32
        // characters.
        ASSERT_EQ(3u, uidl.size());
        EXPECT_EQ(2u + 32u, uidl[1].size());
        client.SendLine("TOP 1 2");
        const Lines top = client.ReadUntilDot();
        const auto blank = std::find(top.begin(), top.end(), "");
        ASSERT_NE(top.end(), blank);
        // Counts what follows the blank line that ends the headers: the two lines asked for and
        // the ".", so 3.
        EXPECT_EQ(3, top.end() - blank - 1) << "two body lines, then the end line";
        // A missing line count, a negative one and a mail number that is no number are all syntax
        // errors for TOP. RETR below treats "x" differently, as a mail that does not exist.
        for (const char* bad : {"TOP 1", "TOP 1 -1", "TOP x 2"}) {
            client.SendLine(bad);
            EXPECT_EQ("-ERR syntax error", client.ReadLine()) << bad;
        }
        for (const char* missing : {"RETR 0", "RETR x", "RETR 2", "LIST 2"}) {
            client.SendLine(missing);
            EXPECT_EQ("-ERR no such message.", client.ReadLine()) << missing;
        }
        client.SendLine("DELE 1");
        EXPECT_EQ("+OK", client.ReadLine());
        // A deleted mail cannot be deleted twice, and STAT leaves it out of both figures. RSET
        // brings it back under the same number and with the same size.
        client.SendLine("DELE 1");
        EXPECT_EQ("-ERR", client.ReadLine());
        client.SendLine("STAT");
        EXPECT_EQ("+OK 0 0", client.ReadLine());
        client.SendLine("RSET");
        EXPECT_EQ("+OK", client.ReadLine());
        client.SendLine("LIST 1");
        EXPECT_EQ("+OK 1 " + std::to_string(size), client.ReadLine());
        client.SendLine("USER someone");
        EXPECT_EQ("+OK", client.ReadLine());
        client.SendLine("XTND");
        EXPECT_EQ("-ERR Unknown command: XTND", client.ReadLine());
        client.SendLine("CAPA");
        // When the proxy serves the mail itself, the list lacks RESP-CODES, which a relayed list
        // may carry.
        EXPECT_EQ((Lines{"+OK", "TOP", "UIDL", "USER", "."}), client.ReadUntilDot());
        client.SendLine("QUIT");
        EXPECT_EQ("+OK", client.ReadLine());
    }
    {  // The next session relays again.
        LineSocket client = Client();
        // The mail was read and the session ended with QUIT, so it counts as delivered. Nothing
        // waits any more, and the greeting is the server's again.
        EXPECT_EQ("+OK scripted server ready", client.ReadLine());
    }
}

TEST_F(Pop3SessionTest, AuthorizationStateAndLineCutting) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    LineSocket client = Client();
    EXPECT_EQ("+OK scripted server ready", client.ReadLine());
    // The script knows only the exact line "CAPA" and would answer "-ERR unknown" to one with a
    // blank at the end, so the proxy must have removed it.
    client.SendLine("CAPA ");
    EXPECT_EQ((Lines{"+OK", "TOP", "UIDL", "USER", "RESP-CODES", "."}), client.ReadUntilDot())
        << "only what the proxy carries";
    // The script would accept this password without a USER before it. The refusal therefore comes
    // from the proxy, which keeps the order of the login itself.
    client.SendLine("PASS secret");
    EXPECT_EQ("-ERR Unknown command: PASS", client.ReadLine());
    client.SendLine("USERX alice");
    EXPECT_EQ("-ERR Unknown command: USERX", client.ReadLine());
    client.SendLine("APOP alice 0123");
    EXPECT_EQ("-ERR Unknown command: APOP", client.ReadLine());
    client.Send("USER alice\r");
    std::this_thread::sleep_for(50ms);
    // Completes the CR LF begun 50 ms earlier and brings two more commands in the same write. Each
    // must be answered in turn, with none lost or joined to its neighbour.
    client.Send("\nPASS secret\r\nSTAT\r\n");
    EXPECT_EQ("+OK user alice", client.ReadLine());
    EXPECT_EQ("+OK logged in", client.ReadLine());
    EXPECT_EQ("+OK 2 320", client.ReadLine());
    // With the blanks still on it, the script would take this for LIST with an argument and answer
    // the single line "+OK 1 120".
    client.Send("LIST  \t\nSTAT\n");  // blanks after the word, LF alone
    EXPECT_EQ((Lines{"+OK 2 messages", "1 120", "2 200", "."}), client.ReadUntilDot());
    EXPECT_EQ("+OK 2 320", client.ReadLine());
    // The reply has already begun when the server leaves, so an error line would look like part of
    // the mail. The client gets the lines that came and then the end of the connection.
    client.SendLine("TOP 1 5");
    EXPECT_EQ("+OK", client.ReadLine());
    EXPECT_EQ("From: x", client.ReadLine());
    EXPECT_TRUE(client.Closed()) << "the server left in the middle of a reply";
}

// A server gone between two replies: the next command gets why, whatever
// the shape of its reply, instead of a connection closed without a word.
TEST_F(Pop3SessionTest, ServerGoneBeforeAReplyGetsTheClientAnError) {
    ScriptedServer server([](LineSocket& client) {
        client.SendLine("+OK ready");
        // Answers the login only. The first other command ends the loop, and the script returns
        // and closes without a reply.
        for (std::string line = client.ReadLine(); line.rfind("USER ", 0) == 0 || line.rfind("PASS ", 0) == 0;
             line = client.ReadLine())
            client.SendLine("+OK");
    });
    Configure("127.0.0.1", server.Port());
    StartProxy();
    // One command with a single-line reply, a list, a mail and the filtered capability list. Each
    // needs a session of its own, because the connection ends with the error.
    for (const char* command : {"STAT", "LIST", "RETR 1", "CAPA"}) {
        LineSocket client = LoggedIn("alice");
        client.SendLine(command);
        EXPECT_EQ("-ERR the mail server 127.0.0.1:" + std::to_string(server.Port()) + " closed the connection",
                  client.ReadLine())
            << command;
        EXPECT_TRUE(client.Closed()) << command;
    }
}

TEST_F(Pop3SessionTest, ConfigurationWarnings) {
    // The proxy's own port as the mail server's: relaying would make it connect to itself again
    // and again.
    Configure("127.0.0.1", proxyPort);
    StartProxy();
    {
        std::lock_guard<std::mutex> guard(warningsLock);
        EXPECT_EQ((Lines{Warning(IDS_SETTINGS_CONFLICT)}), warnings);
        // Emptied so that the exact comparison at the end also shows that the two refused sessions
        // below raised no further warning.
        warnings.clear();
    }
    for (int i = 0; i < 2; ++i) {
        LineSocket client = Client();
        EXPECT_EQ("-ERR the mail server is set to this proxy itself", client.ReadLine()) << "no relay to itself";
        EXPECT_TRUE(client.Closed());
    }
    StopProxy();

    // The top-level domain "invalid" is reserved and never resolves, so the lookup fails on any
    // network.
    Configure("no-such-host.invalid", 110);
    StartProxy();
    for (int i = 0; i < 2; ++i) {
        LineSocket client = Client();
        EXPECT_EQ("-ERR mail server no-such-host.invalid not found", client.ReadLine());
        EXPECT_TRUE(client.Closed());
    }
    // The mail program is answered first, then the user is warned.
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(warningsLock);
        return warnings.size() == 2;
    }));
    // The guards inside the waiting condition are released by now. This one must come after the
    // wait: the same thread locking the mutex twice would hang.
    std::lock_guard<std::mutex> guard(warningsLock);
    EXPECT_EQ((Lines{Warning(IDS_SERVER_NOT_FOUND), Warning(IDS_SERVER_NOT_FOUND)}), warnings);
}

TEST_F(Pop3SessionTest, HostileClients) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    // Room for three sessions, of which good keeps one to the end.
    StartProxy(3);
    LineSocket good = Client();
    EXPECT_EQ("+OK scripted server ready", good.ReadLine());

    LineSocket flood = Client();
    EXPECT_EQ("+OK scripted server ready", flood.ReadLine());
    // A mebibyte without a line end does not fit into the socket buffers, so Send can block. On a
    // thread of its own it leaves the test free to read the answer meanwhile.
    std::thread sender([&] { flood.Send(std::string(1024 * 1024, 'A')); });
    const std::string answer = flood.ReadLine();
    // Closing a connection that still has unread input may reset it, and the error line can be
    // lost on the way; then the client sees only the end.
    EXPECT_TRUE(answer == "-ERR command line too long" || answer == "<closed>") << answer;
    sender.join();

    // Growing the vector moves the sockets. The move constructor leaves -1 behind, so destroying
    // the old elements closes nothing.
    std::vector<LineSocket> crowd;
    for (int i = 0; i < 4; ++i) crowd.push_back(Client());
    int refused = 0;
    for (LineSocket& one : crowd) {
        const std::string first = one.ReadLine();
        if (first == "-ERR too many sessions") ++refused;
    }
    // Three places less the one good holds leave two for four clients, so at least two are
    // refused. It is three when the flooding session still counts, hence no exact number.
    EXPECT_GE(refused, 2);

    good.SendLine("USER alice");
    EXPECT_EQ("+OK user alice", good.ReadLine()) << "other sessions go on";
    crowd.clear();
    // A client that leaves without QUIT is collected.
    EXPECT_TRUE(WaitFor([&] {
        proxy->GarbageCollection(false);
        // The one left is good, which is still open.
        return proxy->LiveConnections() == 1;
    }));
}

TEST_F(Pop3SessionTest, MailsWaitForAnEngine) {
    engine.reset();  // no engine registered
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    const auto fetch = [&](const std::string& user, int number) {
        LineSocket client = LoggedIn(user);
        client.SendLine("RETR " + std::to_string(number));
        client.ReadUntilDot();
        client.SendLine("QUIT");
        client.ReadLine();
    };
    fetch("alice", 3);
    ASSERT_TRUE(WaitFor([&] { return proxy->IsTranslating(); }));
    // Time for the translation thread to try and fail; the mail has to stay queued after that.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(proxy->IsTranslating()) << "kept while the engine cannot be made";
    EXPECT_FALSE(proxy->HaveTranslateMail());

    engine = std::make_unique<testing::FakeEngineInstallation>();
    // Besides adding a mail of its own, this fetch gives the translation thread a reason to try
    // again, now that an engine can be made.
    fetch("alice", 4);
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating(); }));
    EXPECT_EQ(2u, testing::FakeEngine().sources.size()) << "both mails";
    fetch("bob", 3);  // relayed: alice's mails are not bob's
    StopProxy();  // returns once the queued mail is done
    // Two mails of alice's and one of bob's. No wait is needed before this, since the stop
    // finishes the queue.
    EXPECT_EQ(3u, testing::FakeEngine().sources.size());
}

// Mails that are not to be translated are relayed without an engine.
TEST_F(Pop3SessionTest, RelayedMailsStartNoEngineUntilOneIsTranslated) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    MailerRulePrefs prefs;
    // With both values at 0 this mail is not chosen for translation. It still passes through the
    // queue, so the test waits for that to empty before it counts engines.
    prefs.WriteInt(kAllMailValue, 0);
    prefs.WriteInt(kAutoRecognizeValue, 0);
    StartProxy();
    const auto fetch = [&](int number) {
        LineSocket client = LoggedIn("alice");
        client.SendLine("RETR " + std::to_string(number));
        client.ReadUntilDot();
        client.SendLine("QUIT");
        client.ReadLine();
    };
    fetch(3);
    fetch(4);
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating(); }));
    EXPECT_EQ(0, testing::FakeEngine().enginesMade);
    EXPECT_FALSE(proxy->HaveTranslateMail());

    // Changed while the proxy runs: the next mail is judged by the new value, and only this one
    // has an engine made.
    prefs.WriteInt(kAutoRecognizeValue, 1);
    fetch(5);
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating(); }));
    EXPECT_EQ(1, testing::FakeEngine().enginesMade);
    EXPECT_TRUE(proxy->HaveTranslateMail());
}

// One mail (one Message-ID) in two accounts: each account gets its translation.
TEST_F(Pop3SessionTest, TheSameMailInTwoAccountsIsTranslatedForEach) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    // Bob may find the server's greeting or the proxy's, depending on how far alice's mail has
    // got. LoggedIn accepts either.
    for (const char* user : {"alice", "bob"}) {
        LineSocket client = LoggedIn(user);
        client.SendLine("RETR 3");
        client.ReadUntilDot();
        client.SendLine("QUIT");
        client.ReadLine();
    }
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating(); }));
    EXPECT_EQ(2u, testing::FakeEngine().sources.size());
    // In the opposite order, so that bob's session, taking and delivering his copy, is shown to
    // leave alice's alone.
    for (const char* user : {"bob", "alice"}) {
        LineSocket client = LoggedIn(user);
        client.SendLine("STAT");
        // rfind from position 0 can match only at the start, so 0 means "begins with". The size
        // that follows is left open.
        EXPECT_EQ(0u, client.ReadLine().rfind("+OK 1 ", 0)) << user;
        client.SendLine("RETR 1");
        const Lines mail = client.ReadUntilDot();
        EXPECT_NE(mail.end(), std::find(mail.begin(), mail.end(), "Message-ID: <3@example.com>")) << user;
        client.SendLine("QUIT");
        client.ReadLine();
    }
}

TEST_F(Pop3SessionTest, TwentySessionsAtOnce) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    std::vector<std::thread> clients;
    std::atomic<int> fetched{0};
    for (int i = 0; i < 20; ++i) {
        clients.emplace_back([&, i] {
            LineSocket client = Client();
            // Once some mails are translated the proxy greets, then relays these users.
            if (client.ReadLine().rfind("+OK", 0) != 0) return;
            client.SendLine("USER user" + std::to_string(i));
            client.ReadLine();
            client.SendLine("PASS secret");
            client.ReadLine();
            client.SendLine("RETR 1");
            if (client.ReadUntilDot().back() == ".") ++fetched;
            client.SendLine("QUIT");
            client.ReadLine();
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(20, fetched.load());
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating() && proxy->HaveTranslateMail(); }));
    StopProxy();
    // All twenty fetched the same text, but for different users, so it is translated twenty times.
    EXPECT_EQ(20u, testing::FakeEngine().sources.size());
}

TEST_F(Pop3SessionTest, SlowClientHoldsNoOtherSession) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    std::string slowReply;
    std::thread slow([&] {
        LineSocket client = Client();
        client.ReadLine();
        // Eleven characters with 30 ms after each: the LF leaves after ten pauses, 300 ms at the
        // earliest. The limit for the quick client is the same 300 ms, so a proxy that waited for
        // this line before serving others would exceed it.
        for (char c : std::string("USER slow\r\n")) {
            client.Send(std::string(1, c));
            std::this_thread::sleep_for(30ms);
        }
        slowReply = client.ReadLine();
    });
    const auto started = std::chrono::steady_clock::now();
    LineSocket quick = Client();
    EXPECT_EQ("+OK scripted server ready", quick.ReadLine());
    quick.SendLine("USER quick");
    EXPECT_EQ("+OK user quick", quick.ReadLine());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms) << "served while the slow one types";
    // slowReply is written by the other thread and may be read only after this join.
    slow.join();
    EXPECT_EQ("+OK user slow", slowReply);
}

TEST_F(Pop3SessionTest, MailReachesTheClientWhileTheServerStillSends) {
    // The server holds back the end of the mail until the client has its first lines.
    std::atomic<bool> clientHasStart{false};
    std::atomic<bool> releasedByClient{false};
    // Declared after the two flags its script refers to, so it is destroyed before them, and its
    // destructor joins the script threads.
    ScriptedServer server([&](LineSocket& client) {
        client.SendLine("+OK ready");
        for (;;) {
            const std::string line = client.ReadLine();
            if (line == "<closed>" || line == "<timeout>") return;
            if (line.rfind("RETR", 0) == 0) {
                client.Send("+OK\r\nFrom: x\r\n\r\nfirst line\r\n");
                // Holds back the end for at most 300 times 10 ms, about 3 s, so that a proxy which
                // collects the whole mail first fails the test instead of hanging it. The next
                // line records whether the client or the time limit ended the wait.
                for (int i = 0; i < 300 && !clientHasStart; ++i) std::this_thread::sleep_for(10ms);
                releasedByClient = clientHasStart.load();
                client.Send("..dotted\r\nlast line\r\n.\r\n");
            } else {
                client.SendLine(line == "QUIT" ? "+OK bye" : "+OK");
                if (line == "QUIT") return;
            }
        }
    });
    Configure("127.0.0.1", server.Port());
    StartProxy();
    LineSocket client = LoggedIn("alice");
    client.SendLine("RETR 1");
    EXPECT_EQ("+OK", client.ReadLine());
    EXPECT_EQ("From: x", client.ReadLine());
    EXPECT_EQ("", client.ReadLine());
    EXPECT_EQ("first line", client.ReadLine());
    // Set only after the first body line has been read through the proxy, which is the proof the
    // server waits for.
    clientHasStart = true;
    EXPECT_EQ((Lines{"..dotted", "last line", "."}), client.ReadUntilDot()) << "the rest, stuffed as sent";
    EXPECT_TRUE(releasedByClient.load()) << "the first lines were held until the server sent the end";
    client.SendLine("QUIT");
    EXPECT_EQ("+OK bye", client.ReadLine());
}

TEST_F(Pop3SessionTest, FetchedMailIsAlwaysTranslatingOrTranslated) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    {
        LineSocket client = LoggedIn("alice");
        // Mails 3 to 22: twenty different ones in a single session.
        for (int i = 0; i < 20; ++i) {
            client.SendLine("RETR " + std::to_string(3 + i));
            client.ReadUntilDot();
        }
        client.SendLine("QUIT");
        EXPECT_EQ("+OK bye", client.ReadLine());
    }
    // Watched while the mails move from one queue to the other: never neither.
    int samples = 0;
    for (;;) {
        // The order of the two looks matters. A mail that moves between them is still seen by the
        // second. Asked the other way round, it could be missed by both: not yet translated at the
        // first look, no longer translating at the second.
        const bool translating = proxy->IsTranslating();
        const bool translated = proxy->HaveTranslateMail();
        ASSERT_TRUE(translating || translated) << "after " << samples << " looks";
        ++samples;
        if (!translating) break;
    }
    LineSocket client = Client();
    EXPECT_EQ("+OK Welcome to the MV POP3 Proxy Server", client.ReadLine());
    client.SendLine("USER alice");
    client.ReadLine();
    client.SendLine("PASS secret");
    client.ReadLine();
    client.SendLine("STAT");
    EXPECT_EQ(0u, client.ReadLine().rfind("+OK 20 ", 0)) << "all twenty waiting";
}

// Threads and descriptors of this process.
std::size_t Entries(const char* folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST_F(Pop3SessionTest, TranslatedMailsWaitUntilASessionDeliversThem) {
    engine.reset();  // the mails wait while the mail program polls again
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    const auto fetch = [&](const std::string& user, int from, int to) {
        LineSocket client = LoggedIn(user);
        for (int number = from; number <= to; ++number) {
            client.SendLine("RETR " + std::to_string(number));
            client.ReadUntilDot();
        }
        client.SendLine("QUIT");
        EXPECT_EQ("+OK bye", client.ReadLine());
    };
    fetch("alice", 3, 7);
    fetch("alice", 3, 8);  // the same five mails once more, and one new
    ASSERT_TRUE(WaitFor([&] { return proxy->IsTranslating(); }));
    engine = std::make_unique<testing::FakeEngineInstallation>();
    fetch("bob", 9, 9);  // wakes the translation thread
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating() && proxy->HaveTranslateMail(); }));
    // Six different mails of alice's, 3 to 8, and bob's 9 make seven. Without recognizing the five
    // fetched twice it would be twelve.
    EXPECT_EQ(7u, testing::FakeEngine().sources.size()) << "each mail translated once";

    // Fetches the given mails and returns their subjects without the nine characters of "Subject:
    // ", which tells which mails a session offers and in which order.
    const auto subjects = [](LineSocket& client, const Lines& numbers) {
        Lines found;
        for (const std::string& number : numbers) {
            client.SendLine("RETR " + number);
            for (const std::string& line : client.ReadUntilDot())
                if (line.rfind("Subject: ", 0) == 0) found.push_back(line.substr(9));
        }
        return found;
    };
    {  // Dropped after the first mail: nothing is delivered.
        // The block ends without QUIT, so the destructor just closes the socket. Although mail 1
        // was read completely, it must be offered again.
        LineSocket client = LoggedIn("alice");
        client.SendLine("STAT");
        EXPECT_EQ(0u, client.ReadLine().rfind("+OK 6 ", 0));
        EXPECT_EQ((Lines{"TR: Lunch 3"}), subjects(client, {"1"}));
    }
    // The ended session gives its mails back before its connection counts
    // as finished; bob's mail alone would make HaveTranslateMail true at once.
    const auto sessionsEnded = [&] { return proxy->LiveConnections() == 0 && proxy->HaveTranslateMail(); };
    ASSERT_TRUE(WaitFor(sessionsEnded));
    Lines uids;
    {  // Two mails read, one deleted, then QUIT: those three are delivered.
        LineSocket client = LoggedIn("alice");
        client.SendLine("UIDL");
        uids = client.ReadUntilDot();
        // Six mails between the status line and the "." line.
        ASSERT_EQ(8u, uids.size()) << "all six again";
        EXPECT_EQ((Lines{"TR: Lunch 3", "TR: Lunch 4"}), subjects(client, {"1", "2"}));
        // Never read, only deleted, and that counts as delivered too once QUIT comes. With 1 and 2
        // read, mails 4 to 6 of this list remain.
        client.SendLine("DELE 3");
        EXPECT_EQ("+OK", client.ReadLine());
        client.SendLine("QUIT");
        EXPECT_EQ("+OK", client.ReadLine());
    }
    ASSERT_TRUE(WaitFor(sessionsEnded));
    {  // The rest, under the ids they had.
        LineSocket client = LoggedIn("alice");
        client.SendLine("UIDL");
        const Lines rest = client.ReadUntilDot();
        ASSERT_EQ(5u, rest.size());
        // The mails left move up by three: the new mail 1 was number 4, so rest[1] is compared
        // with uids[4]. substr(2) cuts off the number and its blank, which do differ.
        for (std::size_t i = 1; i <= 3; ++i)
            EXPECT_EQ(uids[i + 3].substr(2), rest[i].substr(2)) << "mail " << i;
        EXPECT_EQ((Lines{"TR: Lunch 6", "TR: Lunch 7", "TR: Lunch 8"}), subjects(client, {"1", "2", "3"}));
        client.SendLine("QUIT");
        EXPECT_EQ("+OK", client.ReadLine());
    }
    LineSocket client = Client();
    client.ReadLine();  // bob's mail still waits
    client.SendLine("USER alice");
    client.ReadLine();
    client.SendLine("PASS secret");
    // The proxy had to greet by itself because of bob's mail, but "+OK logged in" is the server's
    // text, so alice is relayed once more.
    EXPECT_EQ("+OK logged in", client.ReadLine()) << "all of alice's delivered: relayed again";
}

// Without a tray nothing collects between sessions: the threads of ended
// sessions must end by themselves, also when a session changes its agent.
TEST_F(Pop3SessionTest, EndedSessionsLeaveNoThreadsWhileTranslationsWait) {
    ScriptedServer server(MailServerScript);
    Configure("127.0.0.1", server.Port());
    StartProxy();
    {
        LineSocket client = LoggedIn("alice");
        client.SendLine("RETR 3");
        client.ReadUntilDot();
        client.SendLine("QUIT");
        client.ReadLine();
    }
    ASSERT_TRUE(WaitFor([&] { return !proxy->IsTranslating() && proxy->HaveTranslateMail(); }));
    // The count of threads is taken only after alice's session and its agent are gone; threads
    // still ending would raise it and hide a leak.
    ASSERT_TRUE(WaitFor([&] { return proxy->LiveConnections() == 0 && proxy->LiveAgents() == 0; }));
    const std::size_t idle = Entries("/proc/self/task");
    for (int i = 0; i < 20; ++i) {
        LineSocket client = LoggedIn("bob");  // served first, then relayed
        client.SendLine("QUIT");
        EXPECT_EQ("+OK bye", client.ReadLine());
    }
    // At most and not exactly the earlier count, since a thread that was still ending when it was
    // taken may have gone since.
    EXPECT_TRUE(WaitFor([&] { return Entries("/proc/self/task") <= idle; }))
        << Entries("/proc/self/task") << " threads, " << idle << " idle";
    EXPECT_TRUE(proxy->HaveTranslateMail()) << "alice's mail still waits";
}

TEST_F(Pop3SessionTest, DeadMailServerGetsTheClientAnErrorAndLeavesNothingBehind) {
    // A server that accepts in the kernel and never says a word.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address));
    // Nothing ever calls accept on this socket. The kernel completes the connection out of the
    // backlog of 8, so the proxy connects and then waits for a greeting in vain.
    ASSERT_EQ(0, listen(silent, 8));
    socklen_t size = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    const unsigned silentPort = ntohs(address.sin_port);

    ServerTimeouts timeouts;
    // Short, so that the three silent sessions below do not hold up the test.
    timeouts.greeting = std::chrono::milliseconds(300);
    const unsigned refusedPort = testing::FreePort();
    Configure("127.0.0.1", refusedPort);
    StartProxy(Pop3ServerThread::kDefaultMaxSessions, timeouts);
    // Taken with the proxy running and silent already open, before the first client, so that both
    // counts can be met exactly once everything belonging to a session is gone.
    const std::size_t threads = Entries("/proc/self/task");
    const std::size_t descriptors = Entries("/proc/self/fd");
    const auto nothingLeft = [&] {
        return WaitFor([&] {
            // Collecting on each look lets ended sessions be cleared away between the polls, while
            // the counts below decide.
            proxy->GarbageCollection(false);
            return proxy->LiveConnections() == 0 && proxy->LiveAgents() == 0 &&
                   Entries("/proc/self/task") == threads && Entries("/proc/self/fd") == descriptors;
        });
    };
    for (int i = 0; i < 3; ++i) {
        LineSocket client = Client();
        EXPECT_EQ("-ERR cannot connect to mail server 127.0.0.1:" + std::to_string(refusedPort) +
                      ": Connection refused",
                  client.ReadLine());
        EXPECT_TRUE(client.Closed());
    }
    EXPECT_TRUE(nothingLeft()) << Entries("/proc/self/task") << " threads, " << threads << " before; "
                               << Entries("/proc/self/fd") << " descriptors, " << descriptors << " before; "
                               << proxy->LiveConnections() << " connections, " << proxy->LiveAgents() << " agents";

    // The proxy keeps running; its next session has to take the new port from the settings.
    Configure("127.0.0.1", silentPort);
    for (int i = 0; i < 3; ++i) {
        LineSocket client = Client();
        const auto started = std::chrono::steady_clock::now();
        // The limit is 300 ms, yet the text says 1 s: less than a second is told as a whole one.
        EXPECT_EQ("-ERR mail server 127.0.0.1:" + std::to_string(silentPort) + " did not answer within 1 s",
                  client.ReadLine());
        // Well below the 10 s after which ReadLine would give up, so the error comes from the
        // greeting limit set above.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_TRUE(client.Closed());
    }
    EXPECT_TRUE(nothingLeft()) << Entries("/proc/self/task") << " threads, " << threads << " before; "
                               << Entries("/proc/self/fd") << " descriptors, " << descriptors << " before; "
                               << proxy->LiveConnections() << " connections, " << proxy->LiveAgents() << " agents";
    close(silent);
}

}  // namespace
}  // namespace mv::mail
