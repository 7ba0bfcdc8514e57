#pragma once
// Turns the UNO exception in flight into OfficeError. Used only inside the
// adapter's sources, which see UNO.

#include <utility>

#include "platform/hosts/office/office_error.h"

namespace mv::office {

// Call from a catch block: rethrows the current exception as OfficeError
// when it is a UNO exception, unchanged otherwise.
[[noreturn]] void RethrowAsOfficeError();

// Runs `action`, turning a UNO exception into OfficeError.
template <typename Action>
auto Guarded(Action&& action) -> decltype(action()) {
    try {
        return std::forward<Action>(action)();
    } catch (...) {
        RethrowAsOfficeError();
    }
}

}  // namespace mv::office
