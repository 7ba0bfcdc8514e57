// The bar in headless Chromium: from the click on the toolbar pop-up's
// vertical button to the last row of the side panel's table, for twenty
// everyday sentences with PiloEngine warm (the median of five clicks). The
// browser is driven over DevTools by popup_click_driver.py; each click's
// time is the driver's measure, taken with the pop-up's and the panel's own
// clocks. Compare with HelperOfTwentySentences (mv_browserbar_run_bench).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The driver process, started once for the whole program.
class Driver {
public:
    Driver() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        std::vector<std::string> argv = {"python3", "-B", MV_DRIVER_SCRIPT, MV_CHROMIUM, MV_HOST_PROGRAM,
                                         MV_ENGINE_PROGRAM, MV_REGSVR_PROGRAM, MV_LOCATOR_LIBRARY, MV_HELPER_LIBRARY,
                                         MV_INFOSTORE_PROGRAM, MV_BAR_LIBRARY};
        std::vector<char*> args;
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        input_ = fdopen(in[1], "w");
        output_ = fdopen(out[0], "r");
        ready_ = pid_ > 0 && ReadLine() == "ready";
    }
    ~Driver() {
        if (input_) fclose(input_);
        if (output_) fclose(output_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    bool Ready() const { return ready_; }

    // One click; the milliseconds to the last row, or a negative number.
    double Click() {
        if (!ready_ || std::fputs("click\n", input_) < 0 || std::fflush(input_) != 0) return -1;
        const std::string line = ReadLine();
        char* end = nullptr;
        const double ms = std::strtod(line.c_str(), &end);
        return end && end != line.c_str() ? ms : -1;
    }

private:
    std::string ReadLine() {
        char buffer[512];
        if (!output_ || !std::fgets(buffer, sizeof buffer, output_)) return {};
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }

    pid_t pid_ = -1;
    FILE* input_ = nullptr;
    FILE* output_ = nullptr;
    bool ready_ = false;
};

Driver& TheDriver() {
    static Driver driver;
    return driver;
}

void PopupClickToLastRow(benchmark::State& state) {
    Driver& driver = TheDriver();
    if (!driver.Ready()) return state.SkipWithError("headless Chromium with the bar did not start");
    for (auto _ : state) {
        const double ms = driver.Click();
        if (ms < 0) {
            state.SkipWithError("the click brought no table");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(PopupClickToLastRow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
