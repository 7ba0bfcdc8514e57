/*
 * Builds example IDs from two clocks that the caller may replace. NextId holds the mutex for its
 * whole run, so threads take turns and the remembered clock value is that of the last ID. Process
 * gives the engine objects one maker, since separate makers would not know each other's last
 * value.
 */
#include "examples/engine/user_ids.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace mv::examples {

UserIdMaker::UserIdMaker()
    : UserIdMaker([] { return static_cast<std::uint32_t>(std::time(nullptr)); },
                  [] {
                      auto now = std::chrono::steady_clock::now().time_since_epoch();
                      return static_cast<std::uint32_t>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
                  }) {}

UserIdMaker::UserIdMaker(SecondsClock seconds, MillisecondClock milliseconds)
    : seconds_(std::move(seconds)), milliseconds_(std::move(milliseconds)) {}

std::string UserIdMaker::NextId() {
    std::lock_guard lock(mutex_);
    std::uint32_t clock = milliseconds_() & 0xFFFF;
    // The flag lets the first ID through even when the clock reads 0, the starting value of
    // previous_.
    while (any_ && clock == previous_) {
        std::this_thread::yield();
        clock = milliseconds_() & 0xFFFF;
    }
    any_ = true;
    previous_ = clock;
    char id[32];
    std::snprintf(id, sizeof id, "#User-%08x%04x", seconds_(), clock);
    return id;
}

UserIdMaker& UserIdMaker::Process() {
    static UserIdMaker maker;
    return maker;
}

}  // namespace mv::examples
