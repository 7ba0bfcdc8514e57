#pragma once
// IDs of the user's examples: "#User-" with the calendar seconds (8 hex
// digits) and the low 16 bits of the millisecond clock (4 hex digits). The
// clock is read until it differs from the one the previous ID used, so that
// two IDs made in one second differ.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace mv::examples {

class UserIdMaker {
public:
    using SecondsClock = std::function<std::uint32_t()>;
    using MillisecondClock = std::function<std::uint32_t()>;

    UserIdMaker();  // the real clocks
    UserIdMaker(SecondsClock seconds, MillisecondClock milliseconds);

    std::string NextId();

    // The maker the engine objects of this process share.
    static UserIdMaker& Process();

private:
    SecondsClock seconds_;
    MillisecondClock milliseconds_;
    std::mutex mutex_;
    bool any_ = false;
    std::uint32_t previous_ = 0;
};

}  // namespace mv::examples
