/*
 * Runs a real dovecot for the tests on a loopback port. Start builds a folder with Maildirs, a
 * password file and a configuration, launches the server on it and waits until the port accepts a
 * connection. RunPhase then runs the Python session script against that port and the proxy's, and
 * the destructor stops the server before deleting the folder. folder_ and port_ tie these steps
 * together, so Start has to come before RunPhase.
 */
#include "mailproxy/server/tests/dovecot_server.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "mailproxy/server/tests/pop3_peers.h"
#include "testsupport/cp932_text.h"
#include "testsupport/temp_dir.h"

namespace mv::mail::testing {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kDovecot = "/usr/sbin/dovecot";

// ISO-2022-JP uses 7-bit bytes only, which fits the 7bit transfer encoding declared by the mail
// that holds this text.
std::string Jis(const std::string& utf8) { return *mv::testing::Iconv(utf8, "ISO-2022-JP", "UTF-8"); }

}  // namespace

// The tests rely on the number and kinds of these mails: they expect 5 translations out of 6, all
// but the Shift_JIS one. The quoted-printable mail has a soft line break and a line starting with
// a dot, which POP3 sends with a second dot.
std::vector<std::string> SampleMails() {
    const std::string english = "We will meet at the station at noon.\r\nPlease bring the map.\r\n";
    return {
        "Message-ID: <m1@example.com>\r\nFrom: carol@example.com\r\nSubject: Meeting\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" + english,
        "Message-ID: <m2@example.com>\r\nFrom: dave@example.com\r\nSubject: Two kinds\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
        "Content-Type: text/plain; charset=ISO-2022-JP\r\nContent-Transfer-Encoding: 7bit\r\n\r\n" +
            Jis("こんにちは。") + "\r\n--alt\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n"
            "<html><body><p>Hello.</p></body></html>\r\n--alt--\r\n",
        "Message-ID: <m3@example.com>\r\nFrom: erin@example.com\r\nSubject: Quoted\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "A long line that goes on and on=\r\n and is cut softly.\r\n.A line with a dot.\r\n",
        "Message-ID: <m4@example.com>\r\nFrom: frank@example.com\r\nSubject: Encoded\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "SGVsbG8gZnJvbSBiYXNlNjQuDQpTZWUgeW91Lg0K\r\n",
        "Message-ID: <m5@example.com>\r\nFrom: grace@example.com\r\nSubject: Files\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n--mix\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nThe files are attached.\r\n--mix\r\n"
        "Content-Type: application/octet-stream; name=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "AAECA/8A/v0=\r\n--mix\r\nContent-Type: application/x-sh; name=\"run.sh\"\r\n"
        "Content-Transfer-Encoding: 7bit\r\n\r\necho hello\r\n--mix--\r\n",
        "Message-ID: <m6@example.com>\r\nFrom: hiro@example.jp\r\nSubject: Japanese\r\n"
        "Content-Type: text/plain; charset=Shift_JIS\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
            mv::testing::Sjis("今日は良い天気です。明日も晴れるでしょう。") + "\r\n",
    };
}

bool DovecotServer::Installed() { return fs::exists(kDovecot); }

bool DovecotServer::Start(const std::vector<std::string>& mails) {
    static int serial = 0;
    // The process id and the counter keep servers apart, between test processes and within one. A
    // folder left by an earlier process with the same id is removed first.
    folder_ = fs::temp_directory_path() /
              ("mv-dovecot-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(folder_);
    const fs::path maildir = folder_ / "mail" / "alice" / "Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir / sub);
    fs::create_directories(folder_ / "mail" / "bob" / "Maildir" / "new");
    fs::create_directories(folder_ / "run");
    fs::create_directories(folder_ / "state");
    // The first mail becomes "1000.M0.test:2,", the next "1001.M1.test:2,". In a Maildir, ":2,"
    // with nothing after it marks a mail without flags.
    for (std::size_t i = 0; i < mails.size(); ++i)
        mv::testing::WriteFile(maildir / "cur" / (std::to_string(1000 + i) + ".M" + std::to_string(i) + ".test:2,"),
                               mails[i]);
    mv::testing::WriteFile(folder_ / "users", "alice:{PLAIN}secret\nbob:{PLAIN}secret\n");
    // dovecot does not serve mail as uid 0, so under root the mail belongs to id 65534; otherwise
    // the caller's own ids are used.
    const bool root = geteuid() == 0;
    const std::string uid = root ? "65534" : std::to_string(geteuid());
    const std::string gid = root ? "65534" : std::to_string(getegid());
    port_ = FreePort();
    const std::string f = folder_.string();
    // The port must be chosen before this text is written. Plain logins are allowed because TLS is
    // off, and port 0 turns the pop3s listener off. The UIDL format builds on the mail's UID and
    // the mailbox's UIDVALIDITY, so ids stay the same from one session to the next.
    mv::testing::WriteFile(folder_ / "dovecot.conf",
                           "base_dir = " + f + "/run\nstate_dir = " + f + "/state\nlog_path = " + f +
                               "/dovecot.log\nprotocols = pop3\nlisten = 127.0.0.1\nssl = no\n"
                               "disable_plaintext_auth = no\nauth_mechanisms = plain\nmail_location = maildir:" +
                               f + "/mail/%u/Maildir\nfirst_valid_uid = 1\n"
                               "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
                               f + "/users\n}\nuserdb {\n  driver = static\n  args = uid=" + uid + " gid=" + gid +
                               " home=" + f + "/home/%u\n}\nservice pop3-login {\n  inet_listener pop3 {\n"
                               "    address = 127.0.0.1\n    port = " + std::to_string(port_) +
                               "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n"
                               "service anvil {\n  chroot =\n}\npop3_uidl_format = %08Xu%08Xv\n");
    // The folders were made by root: the mail goes to the ids named in the configuration, and the
    // outer folder must let that user pass through.
    if (root && std::system(("chown -R 65534:65534 '" + f + "/mail' && chmod 755 '" + f + "'").c_str()) != 0)
        return false;
    if (std::system((std::string(kDovecot) + " -c '" + f + "/dovecot.conf'").c_str()) != 0) return false;
    // Set before the probing, so that the destructor also stops a server that started but did not
    // answer in time.
    started_ = true;
    // dovecot goes into the background, and its exit status does not yet mean that the port is
    // open. 200 tries with 50 ms between them allow about 10 s.
    for (int i = 0; i < 200; ++i) {
        LineSocket probe = LineSocket::Connect(port_);
        if (probe.Handle() >= 0) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

DovecotServer::~DovecotServer() {
    if (started_) std::system(("doveadm -c '" + folder_.string() + "/dovecot.conf' stop >/dev/null 2>&1").c_str());
    if (!folder_.empty()) {
        // The error_code form of remove_all reports a failed removal without throwing, as a throw
        // from a destructor would end the test program.
        std::error_code error;
        fs::remove_all(folder_, error);
    }
}

bool DovecotServer::RunPhase(const std::string& phase, unsigned proxyPort, const std::string& extra,
                             std::string& output) const {
    const std::string log = (folder_ / ("phase-" + phase + ".log")).string();
    // `extra` stands unquoted, so it may be empty or carry several arguments.
    const std::string command = "python3 '" + std::string(MV_POP3_SESSIONS_SCRIPT) + "' " + phase + " " +
                                std::to_string(port_) + " " + std::to_string(proxyPort) + " '" + folder_.string() +
                                "' " + extra + " >'" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    // Read whatever the status, so that the output of a failed phase can be shown in the test's
    // message.
    std::ifstream in(log);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return status == 0;
}

}  // namespace mv::mail::testing
