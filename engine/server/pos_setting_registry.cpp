/*
 * Converts part-of-speech settings between client names and analysis codes, and fits a client's
 * settings to a sentence. For the fitting, three arrays become settings, then spans that are fed
 * one by one to a SetPOSAdjuster, and the spans it holds afterwards travel the same way back.
 * Names without a code drop out on the way in, and codes without a name on the way out. The list
 * of settable names comes from SettablePOSName, not from the code table here.
 */
#include "engine/server/pos_setting_registry.h"

#include <array>
#include <cstring>

#include "engine/pipeline/client/settable_pos_names.h"
#include "engine/server/translation_settings.h"
#include "engine/translator/set_pos_adjuster.h"
#include "platform/com/safearray.h"

namespace mv {
namespace {

struct NamedCode {
    std::u16string_view name;
    std::uint16_t code;
};

// In the order an untranslated span's second setting is looked for.
constexpr std::array<NamedCode, 12> kCodes{{
    {u"Noun", 1},
    {u"Verb", 2},
    {u"Adjective", 3},
    {u"Adverb", 4},
    {u"Auxiliary", 5},
    {u"Conjunction", 6},
    {u"Group", 129},
    {u"Noun Phrase", 65},
    {u"Verb Phrase", 66},
    {u"Prepositional Phrase", 67},
    {u"Adjective Phrase", 68},
    {u"Adverb Phrase", 69},
}};

constexpr std::u16string_view kUntranslatedName = u"Untranslated";

}  // namespace

std::optional<std::uint16_t> POSSettingCodeOfName(std::u16string_view name) {
    // This name has no row in kCodes because its code is a flag bit rather than one of the plain
    // codes.
    if (name == kUntranslatedName) return kUntranslatedPOSCode;
    for (const NamedCode& entry : kCodes) {
        if (entry.name == name) return entry.code;
    }
    return std::nullopt;
}

std::vector<POSSettingSpan> POSSettingsToSpans(const std::vector<POSSetting>& settings) {
    std::vector<POSSettingSpan> spans;
    for (const POSSetting& setting : settings) {
        const std::optional<std::uint16_t> code = POSSettingCodeOfName(setting.name);
        if (!code) continue;
        spans.push_back(POSSettingSpan{*code, static_cast<std::uint16_t>(setting.start),
                                       static_cast<std::uint16_t>(setting.start + setting.length)});
    }
    return spans;
}

std::vector<POSSetting> SpansToPOSSettings(const std::vector<POSSettingSpan>& spans) {
    std::vector<POSSetting> settings;
    for (const POSSettingSpan& span : spans) {
        // The 16-bit cast undoes a wrapped end: start 65530 with length 10 is stored with end 4,
        // and 4 - 65530 cut to 16 bits is 10 again.
        const std::uint32_t length = static_cast<std::uint16_t>(span.end - span.start);
        if (span.code & kUntranslatedPOSCode) {
            settings.push_back({span.start, length, std::u16string(kUntranslatedName)});
        }
        // The low byte holds the plain code without the flag: 0x8001 gives "Untranslated" and then
        // "Noun", while 0x8000 leaves 0, which matches no row.
        const std::uint16_t low = span.code & 0xFF;
        for (const NamedCode& entry : kCodes) {
            if (entry.code == low) {
                settings.push_back({span.start, length, std::u16string(entry.name)});
                break;
            }
        }
    }
    return settings;
}

void MakeSettablePOSNameArray(VARIANT* names) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(kSettablePOSCount));
    if (!array) throw E_OUTOFMEMORY;
    Variant made;
    made.vt = VT_ARRAY | VT_BSTR;
    made.parray = array;
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(array, &data);
    if (FAILED(hr)) throw hr;
    auto* texts = static_cast<BSTR*>(data);
    // A failed allocation is only noted inside the loop, because the array has to be unaccessed
    // before the throw.
    bool allMade = true;
    for (std::size_t row = 0; row < kSettablePOSCount; ++row) {
        const std::u16string_view name = SettablePOSName(row);
        texts[row] = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        allMade = allMade && texts[row];
    }
    SafeArrayUnaccessData(array);
    if (!allMade) throw E_OUTOFMEMORY;
    made.Detach(names);
}

void AdjustPOSSettingArrays(const std::u16string& sentence, const TranslationSettings& settings, VARIANT* starts,
                            VARIANT* lengths, VARIANT* names) {
    std::vector<POSSetting> given;
    // Only errors from reading the arrays become E_INVALIDARG; an HRESULT thrown by the later
    // steps passes through unchanged.
    try {
        ReadPOSSettingArrays(*starts, *lengths, *names, given);
    } catch (HRESULT) {
        throw E_INVALIDARG;
    }
    SetPOSAdjuster adjuster(sentence, settings);
    for (const POSSettingSpan& span : POSSettingsToSpans(given)) {
        POSSettingSpan ignored;
        adjuster.AddPOSSetting(ignored, span);
    }
    WritePOSSettingArrays(SpansToPOSSettings(adjuster.GetPOSSettings()), starts, lengths, names);
}

}  // namespace mv
