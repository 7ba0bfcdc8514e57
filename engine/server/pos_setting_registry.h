#pragma once
// The engine's vocabulary of part-of-speech settings: the names a client may
// set, their codes in the analysis, and the fitting of a sentence's settings
// to the words the analysis finds.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/pipeline/client/pos_setting_arrays.h"
#include "engine/translator/analysis_services.h"
#include "platform/com/variant.h"

namespace mv {

struct TranslationSettings;

// A flag that may stand beside one of the other codes.
inline constexpr std::uint16_t kUntranslatedPOSCode = 0x8000;

// The code of a name (exact, case-sensitive), none for a name without one.
std::optional<std::uint16_t> POSSettingCodeOfName(std::u16string_view name);

// Settings whose names have no code give no span; positions are cut to
// 16 bits.
std::vector<POSSettingSpan> POSSettingsToSpans(const std::vector<POSSetting>& settings);
// An untranslated span gives an "Untranslated" setting first, then the
// setting of its other code when it has one.
std::vector<POSSetting> SpansToPOSSettings(const std::vector<POSSettingSpan>& spans);

// The settable names in their order as VT_ARRAY|VT_BSTR; throws an HRESULT.
void MakeSettablePOSNameArray(VARIANT* names);

// Replaces the three arrays by the settings the sentence's analysis keeps
// of them. Arrays of the wrong shape or element type, or of different
// sizes, throw E_INVALIDARG and stay as they were.
void AdjustPOSSettingArrays(const std::u16string& sentence, const TranslationSettings& settings, VARIANT* starts,
                            VARIANT* lengths, VARIANT* names);

}  // namespace mv
