// How long a test waits for a fresh office to take connections.
#pragma once

#include <chrono>

namespace mv::office {

// A fresh profile's first start takes 10-20 s on a quiet machine and several
// times that while a whole test suite runs beside it.
inline constexpr std::chrono::seconds kOfficeStartLimit{180};

}  // namespace mv::office
