#pragma once
// Polls until what the office does on its own threads shows, or gives up.

#include <chrono>
#include <thread>

namespace mv::officeaddins::testing {

template <class Test>
bool WaitFor(Test test, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace mv::officeaddins::testing
