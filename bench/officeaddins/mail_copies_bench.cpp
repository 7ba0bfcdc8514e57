// 100 selected mails of 10 KB each translated into copies with a window that
// answers at once: the add-in's own share of a list translation, alone and
// through the host's messages. Target: at least 5 mails a second. And the
// host program's peak memory for a 20 MB mail (a 19 MB attachment, 26 MB
// as base64) and a 5 MB text body, reported as counters. Bounds: for the
// text body the host's peak stays within 15 times the body (the window's
// answer is twice the body); for the mail with the attachment within 7.5
// times the mail (the request, its parsed form and the raw mail each hold
// it once, the model and the copy once more); a run above ends with an error.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "officeaddins/mail/mail_host.h"
#include "officeaddins/mail/item_translation.h"
#include "officeaddins/mail/native_messaging.h"

extern char** environ;

namespace {

using namespace mv::officeaddins::mail;

class InstantWindow : public TransWindow {
public:
    bool CreateTransWindow(int) override { return true; }
    bool ShowTransWindow(std::string_view, long) override { return true; }
    void SetTransOutputMode(int) override {}
    long TranslateByTransWindow(std::string_view text, std::string& translated) override {
        translated.assign(text);
        return 1;
    }
    void StopTransWindow() override {}
    void ReleaseTransWindow() override {}
};

std::vector<SelectedMessage> Selection() {
    std::string body;
    while (body.size() < 10 * 1024) body += "The quick brown fox jumps over the lazy dog near the river bank.\r\n";
    std::vector<SelectedMessage> selection;
    for (int i = 0; i < 100; ++i) {
        const std::string subject = "Mail " + std::to_string(i);
        selection.push_back({std::to_string(i), subject,
                             "From: a@example.com\r\nSubject: " + subject + "\r\nMessage-ID: <" + std::to_string(i) +
                                 "@example.com>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body,
                             false});
    }
    return selection;
}

void BM_HundredMailsIntoCopies(benchmark::State& state) {
    const auto selection = Selection();
    const Direction direction{0, "英和翻訳", "[J]"};
    InstantWindow window;
    for (auto _ : state) {
        const auto actions = TranslateSelectedMessages(direction, selection, true, window);
        benchmark::DoNotOptimize(actions.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(selection.size()));
}
BENCHMARK(BM_HundredMailsIntoCopies)->Unit(benchmark::kMillisecond);

// The extension's click request for these mails (raw mails as binary strings).
std::string ClickRequest(const std::vector<SelectedMessage>& selection) {
    nlohmann::json messages = nlohmann::json::array();
    for (const SelectedMessage& m : selection) {
        messages.push_back({{"id", m.m_id}, {"subject", m.m_subject}, {"raw", BytesToBinaryString(m.m_raw)}});
    }
    return nlohmann::json({{"id", 1}, {"cmd", "click"}, {"key", "V4_eTQTrans"}, {"outputMode", "対訳"},
                           {"messages", messages}})
        .dump();
}

void BM_HundredMailsThroughTheHost(benchmark::State& state) {
    const auto selection = Selection();
    std::ostringstream framed;
    WriteNativeMessage(framed, ClickRequest(selection));
    const std::string input = framed.str();
    MailHost host([] { return std::make_unique<InstantWindow>(); });
    for (auto _ : state) {
        std::istringstream in(input);
        std::ostringstream out;
        host.Serve(in, out);
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(selection.size()));
}
BENCHMARK(BM_HundredMailsThroughTheHost)->Unit(benchmark::kMillisecond);

// Reads exactly `size` bytes; false at an early end.
bool ReadExactly(int fd, char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the host's answer to one request: one message, or all its pieces.
bool ReadAnswer(int fd) {
    for (;;) {
        std::uint32_t length = 0;
        if (!ReadExactly(fd, reinterpret_cast<char*>(&length), sizeof length)) return false;
        std::string message(length, '\0');
        if (!ReadExactly(fd, message.data(), length)) return false;
        const nlohmann::json piece = nlohmann::json::parse(message, nullptr, false);
        if (!piece.is_object() || !piece.contains("chunk")) return true;
        if (piece.value("chunk", 0) + 1 >= piece.value("chunks", 0)) return true;
    }
}

// The peak resident memory of a running process in MB ("VmHWM"), -1 when unknown.
double PeakOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

// One mail through the host program (the scripted window of the tests);
// the program's peak resident memory in MB, or -1 when it could not run.
// Read while the host waits for its next request: the peak of a finished
// child also counts this program's memory at the moment it was started.
double HostPeakMemory(const std::string& request) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = MV_SCRIPTED_MAIL_HOST;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return -1;
    }
    std::ostringstream framed;
    WriteNativeMessage(framed, request);
    const std::string bytes = framed.str();
    // The host reads the whole request before it answers.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(in[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const double peak = ReadAnswer(out[0]) ? PeakOf(pid) : -1;
    ::close(in[1]);
    char buffer[65536];
    while (::read(out[0], buffer, sizeof(buffer)) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return peak;
}

std::string MailWithAttachment(std::size_t attachmentBytes, std::size_t bodyBytes) {
    std::string body;
    while (body.size() < bodyBytes) body += "The quick brown fox jumps over the lazy dog near the river bank.\r\n";
    std::string mail = "From: a@example.com\r\nSubject: big\r\nMessage-ID: <big@example.com>\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                       "Content-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n--b\r\n";
    if (attachmentBytes > 0) {
        mail += "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const std::string line(76, 'Q');
        for (std::size_t n = 0; n < attachmentBytes * 4 / 3; n += 76) mail += line + "\r\n";
        mail += "--b\r\n";
    }
    return mail + "--b--\r\n";
}

// Peak memory of the host for one large mail: arg 20 is a 20 MB mail with a
// 19 MB attachment and a short body, arg 5 a mail with a 5 MB text body.
void BM_HostMemoryForALargeMail(benchmark::State& state) {
    constexpr double kBodyBound = 15;   // times the text body
    constexpr double kMailBound = 7.5;  // times the mail with the attachment
    const bool attachment = state.range(0) == 20;
    const std::size_t body = attachment ? 1024 : 5u * 1024 * 1024;
    const std::string mail = attachment ? MailWithAttachment(19u * 1024 * 1024, body) : MailWithAttachment(0, body);
    const std::string request = ClickRequest({{"1", "big", mail, false}});
    double peak = 0;
    for (auto _ : state) peak = HostPeakMemory(request);
    const double bodyMB = static_cast<double>(body) / (1024.0 * 1024.0);
    const double mailMB = static_cast<double>(mail.size()) / (1024.0 * 1024.0);
    state.counters["mail_MB"] = mailMB;
    state.counters["host_peak_MB"] = peak;
    if (peak < 0) {
        state.SkipWithError("the host program did not run");
    } else if (attachment) {
        state.counters["peak_per_mail"] = peak / mailMB;
        if (peak > kMailBound * mailMB) state.SkipWithError("the host's peak memory is above 7.5 times the mail");
    } else {
        state.counters["peak_per_body"] = peak / bodyMB;
        if (peak > kBodyBound * bodyMB) state.SkipWithError("the host's peak memory is above 15 times the body");
    }
}
BENCHMARK(BM_HostMemoryForALargeMail)->Arg(20)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
