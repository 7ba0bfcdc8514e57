/*
 * Helpers for driving the touch window as a child process: they poll until its class is offered,
 * poll its report file for finished texts, and kill it if a test leaves early.
 */
#include "touch/tests/touch_process_support.h"

#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "testsupport/process_tools.h"
#include "testsupport/temp_dir.h"

namespace mv::touch::testing {

using namespace std::chrono_literals;

Reaper::~Reaper() {
    // A return of 0 means the child still runs; once it has been collected the call gives -1 and
    // no signal is sent.
    if (waitpid(child, nullptr, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

bool WaitUntilServing(std::chrono::milliseconds limit) {
    return mv::testing::WaitUntilClassOffered("{395E7E66-032A-4142-9A67-4E67F5ED290B}", true, limit);
}

std::vector<std::string> WaitForShownTexts(const std::string& report, std::size_t count,
                                           std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> texts;
    do {
        texts.clear();
        std::error_code missing;
        const std::string all = std::filesystem::exists(report, missing) ? mv::testing::ReadFile(report) : "";
        std::size_t start = 0;
        // A tail without its separator is left for the next pass, so a text still being written is
        // not returned.
        for (std::size_t end; (end = all.find("\n\x1e\n", start)) != std::string::npos; start = end + 3)
            texts.push_back(all.substr(start, end - start));
        if (texts.size() >= count) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return texts;
}

}  // namespace mv::touch::testing
