#pragma once
// The echo translation windows (echo_window.cpp), served in-process to code
// inside another process such as an office.

#include <string>

#include "officeaddins/common/tests/recording_dispatch.h"
#include "officeaddins/common/tx_trans.h"
#include "platform/com/guid.h"

namespace mv::officeaddins::testing {

inline constexpr CLSID kEchoEnglishToJapaneseClass = mv::MakeGuid("6E0C1A52-3B1D-4E4B-9C11-0A5D2F7B3C11");
inline constexpr CLSID kEchoJapaneseToEnglishClass = mv::MakeGuid("6E0C1A52-3B1D-4E4B-9C11-0A5D2F7B3C12");

// Registers both windows' ProgIDs to the server `library`.
inline void RegisterEchoWindows(const std::string& library) {
    RegisterInprocClass(kEchoEnglishToJapaneseClass, kEnglishToJapaneseWindow, library);
    RegisterInprocClass(kEchoJapaneseToEnglishClass, kJapaneseToEnglishWindow, library);
}

}  // namespace mv::officeaddins::testing
