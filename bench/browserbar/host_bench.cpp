// PiloBrowserBarHost as Chromium runs it, with the helper, PiloEngine in its
// own process and the page-information stand-in: how soon a fresh host
// answers "open", and how long a show of twenty everyday sentences takes
// from the page's message to the end of the run (the table's last row).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browserbar/host/extension_origin.h"
#include "browserbar/host/native_frame.h"

extern char** environ;

namespace {

using mv::browserbar::host::FrameRead;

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
               Run({MV_REGSVR_PROGRAM, MV_HELPER_LIBRARY}) && Run({MV_INFOSTORE_PROGRAM, "/RegServer"});
    }();
    return registered;
}

class Host {
public:
    Host() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = MV_HOST_PROGRAM, origin(mv::browserbar::host::kExtensionOrigin);
        char* argv[] = {program.data(), origin.data(), nullptr};
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Host() {
        ::close(input_);
        ::close(output_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    void Write(const std::string& json) {
        auto length = static_cast<std::uint32_t>(json.size());
        std::string bytes(sizeof length, '\0');
        std::memcpy(bytes.data(), &length, sizeof length);
        bytes += json;
        if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) failed_ = true;
    }
    // Reads until a message holds `needle`; false at the end or after a minute.
    bool ReadUntil(const std::string& needle) {
        std::string text;
        while (!failed_) {
            pollfd waiting{output_, POLLIN, 0};
            if (::poll(&waiting, 1, 60000) != 1 ||
                mv::browserbar::host::ReadFrame(output_, text) != FrameRead::Frame)
                return false;
            if (text.find(needle) != std::string::npos) return true;
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool failed_ = false;
};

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
        Host host;
        host.Write(R"({"kind":"open","bar":"vertical","window":1})");
        if (!host.ReadUntil("\"opened\"")) return state.SkipWithError("no answer");
    }
}
BENCHMARK(OpenAnsweredAfterStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void ShowOfTwentySentences(benchmark::State& state) {
    if (!RegisterSuite()) return state.SkipWithError("the suite could not be registered");
    Host host;
    host.Write(R"({"kind":"open","bar":"vertical","window":1})");
    // A first run warms the engine.
    const std::string show = R"({"kind":"show","frames":[{"path":[],"text":")" + TwentySentences() + "\"}]}";
    host.Write(show);
    if (!host.ReadUntil("InvisibleStop")) return state.SkipWithError("the first run did not end");
    for (auto _ : state) {
        host.Write(show);
        if (!host.ReadUntil("InvisibleStop")) return state.SkipWithError("the run did not end");
    }
}
BENCHMARK(ShowOfTwentySentences)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
