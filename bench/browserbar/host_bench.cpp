// PiloBrowserBarHost as Chromium runs it, with the helper, PiloEngine in its
// own process and the page-information stand-in: how soon a fresh host
// answers "open", and how long a show of twenty everyday sentences takes
// from the page's message to the end of the run (the table's last row).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "browserbar/host/extension_origin.h"
#include "browserbar/host/tests/host_process.h"

extern char** environ;

namespace {

using mv::browserbar::host::hosttest::HostProcess;

bool Run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    return posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A scratch registry with the suite registered, for the whole program.
bool RegisterSuite() {
    static char folder[] = "/tmp/mv_bar_host_bench_XXXXXX";
    static const bool registered = [] {
        if (!mkdtemp(folder)) return false;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        setenv("MEROVANCE_REGISTRY", folder, 1);
        setenv("MEROVANCE_COM_RUNTIME", (std::string(folder) + "/com").c_str(), 1);
        return Run({MV_ENGINE_PROGRAM, "/RegServer"}) && Run({MV_REGSVR_PROGRAM, MV_LOCATOR_LIBRARY}) &&
               Run({MV_REGSVR_PROGRAM, MV_HELPER_LIBRARY}) && Run({MV_INFOSTORE_PROGRAM, "/RegServer"}) &&
               Run({MV_REGSVR_PROGRAM, MV_BAR_LIBRARY});
    }();
    return registered;
}

// Reads until a message holds `needle`; false at the end or after a minute.
bool ReadUntil(HostProcess& host, const std::string& needle) {
    for (;;) {
        const std::string text = host.Read();
        if (text.empty()) return false;
        if (text.find(needle) != std::string::npos) return true;
    }
}

std::string Message(const std::string& json) { return mv::browserbar::host::hosttest::Frame(json); }

std::string TwentySentences() {
    const char* kinds[] = {"I have a book. ", "She reads the letter. ", "We like the garden. ",
                           "The dog runs in the park. "};
    std::string text;
    for (int i = 0; i < 20; ++i) text += kinds[i % 4];
    return text;
}

void OpenAnsweredAfterStart(benchmark::State& state) {
    if (!RegisterSuite()) return state.SkipWithError("the suite could not be registered");
    for (auto _ : state) {
        HostProcess host(std::string(mv::browserbar::host::kExtensionOrigin), MV_HOST_PROGRAM);
        host.Write(Message(R"({"kind":"open","bar":"vertical","window":1})"));
        if (!ReadUntil(host, "\"opened\"")) return state.SkipWithError("no answer");
    }
}
BENCHMARK(OpenAnsweredAfterStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void ShowOfTwentySentences(benchmark::State& state) {
    if (!RegisterSuite()) return state.SkipWithError("the suite could not be registered");
    HostProcess host(std::string(mv::browserbar::host::kExtensionOrigin), MV_HOST_PROGRAM);
    host.Write(Message(R"({"kind":"open","bar":"vertical","window":1})"));
    // A first run warms the engine.
    const std::string show = R"({"kind":"show","frames":[{"path":[],"text":")" + TwentySentences() + "\"}]}";
    host.Write(Message(show));
    if (!ReadUntil(host, "InvisibleStop")) return state.SkipWithError("the first run did not end");
    for (auto _ : state) {
        host.Write(Message(show));
        if (!ReadUntil(host, "InvisibleStop")) return state.SkipWithError("the run did not end");
    }
}
BENCHMARK(ShowOfTwentySentences)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
