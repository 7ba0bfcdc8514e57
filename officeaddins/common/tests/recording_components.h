#pragma once
// The recording components' identities (recording_components.cpp) and their
// registration as an in-process server.

#include <string>

#include "platform/com/guid.h"

namespace mv::officeaddins::testing {

inline constexpr CLSID kRecordingUtilityClass = mv::MakeGuid("6E0C1A52-3B1D-4E4B-9C11-0A5D2F7B3C01");
inline constexpr CLSID kRecordingPanelClass = mv::MakeGuid("6E0C1A52-3B1D-4E4B-9C11-0A5D2F7B3C02");
inline constexpr char16_t kRecordingPanelProgId[] = u"Mv.Test.RecordingPanel";

// Registers both classes (the utility as "TenzoAddinBtnUtil.Application")
// served by the library at `library`.
void RegisterRecordingComponents(const std::string& library);

}  // namespace mv::officeaddins::testing
