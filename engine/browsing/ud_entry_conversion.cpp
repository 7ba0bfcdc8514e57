/*
 * Builds a user-dictionary record from an entry object by reading its named fields and turning the
 * names into the record's numbers. The source part of speech comes first, because it selects the
 * inflection names and the further fields that apply. Sub-POS names are looked up per part of
 * speech, and learning counts are scaled into the record when the object offers them. The reverse
 * direction is CopyUDEntryGroupToUDEntry, which has to agree with this code on inflection order
 * and slot names.
 */
#include "engine/browsing/ud_entry_conversion.h"

#include <cmath>

#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "platform/com/bstr.h"

namespace mv {

void SetLearningCount(UDEntryInOSS_EX& record, int i, float count) {
    // A count of 0.5 becomes 1024 and 1.0 becomes 2048, while floor takes a tiny negative count to
    // -1. Counts from -16 up to but not including 16 fit the 16 bits; 16.0 gives 32768, which
    // wraps to -32768.
    double scaled = std::floor(static_cast<double>(count) * 2048.0);
    // The test is written as a negated range so that NaN, which fails both comparisons, also ends
    // up as 0. It must come before the cast, since converting an out-of-range double to an integer
    // is undefined.
    if (!(scaled >= -2147483648.0 && scaled < 2147483648.0)) scaled = 0;  // NaN or far out of range
    // Kept as a signed 16-bit value, widened.
    const auto value = static_cast<std::int16_t>(static_cast<std::int32_t>(scaled));
    record.SetLearningCount(i, value);
    record.SetLearningFlags(i, record.LearningFlags(i) | 0x0B);
}

namespace {

struct UnknownSubPOS {
    LONG code;
    LONG field;
};

// The subtype of a sub-POS name; reported and refused when unknown.
int SubtypeOrReport(const UDEntryAccess& entry, IUnknown* errorSink, int grossPOS, UnknownSubPOS report) {
    const std::u16string name = entry.SourceSubPartOfSpeech();
    if (const auto subtype = SubtypeOfSubPOSName(grossPOS, name)) return *subtype;
    if (errorSink) UDEntryValidation::Report(errorSink, 3, report.code, report.field, u"", u"", entry.Entry());
    throw HRESULT{E_INVALIDARG};
}

}  // namespace

UDEntryInOSS_EX CopyUDEntryToUDEntryGroup(IUnknown* object, IUnknown* errorSink) {
    UDEntryInOSS_EX record;
    const UDEntryAccess entry(object);
    // Must stay ahead of the query below: a null object also has no entry interface, so it returns
    // here before it would be dereferenced.
    if (!entry.HasEntry()) return record;
    ComPtr<IDictionaryLookupResultEntry_LearningData> learning;
    object->QueryInterface(IidOf<IDictionaryLookupResultEntry_LearningData>(), learning.ReleaseAndGetVoidAddressOf());

    const auto learn = [&](int i, const std::u16string& name) {
        if (!learning) return;
        Bstr n{std::u16string_view(name)};
        // The start value lies outside the range -1 to 1 that UDStandaloneEntry accepts. It would
        // reach the record, as -4096, only if a getter succeeded without writing a count.
        float count = -2.0f;
        const HRESULT hr = learning->get_LearningCount(n.Get(), &count);
        if (FAILED(hr)) throw hr;
        SetLearningCount(record, i, count);
    };
    const auto inflections = [&](const std::u16string& pos) {
        const std::vector<std::u16string> names = SourceInflectionNameList(pos);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The position in the name list is the inflection index in the record, and the
            // learning count goes under the same index.
            record.SetSourceInflection(static_cast<int>(i), entry.SourceInflection(names[i]));
            learn(static_cast<int>(i), names[i]);
        }
        const std::vector<std::u16string> translations = TranslationInflectionNameList(pos);
        // Only the first translation name is used, looked up by the source part of speech, so that
        // list must not be empty.
        record.SetTranslation(entry.TranslationInflection(translations.front()));
    };
    const auto pattern = [&] { record.SetTranslationInflectionPattern(AutomaticToEmpty(entry.TranslationInflectionPattern())); };
    const auto postpositions = [&] {
        if (!entry.HasPostpositions()) return;
        for (LONG i = 0; i < 2; ++i) record.SetPostposition(i, entry.Postposition(i));
    };

    const std::u16string pos = entry.SourcePartOfSpeech();
    const std::optional<int> gross = GrossPOSOfName(pos);
    if (!gross) throw HRESULT{E_INVALIDARG};
    record.SetGrossPOS(*gross);
    inflections(pos);
    switch (*gross) {
        case 4:
            record.SetVerbSubtype(static_cast<std::uint32_t>(SubtypeOrReport(entry, errorSink, 4, {124, 2})));
            pattern();
            postpositions();
            break;
        case 1:
            record.SetAdjectiveSubtype(SubtypeOrReport(entry, errorSink, 1, {128, 4}));
            pattern();
            postpositions();
            break;
        case 6:
            record.SetPrepositionSubtype(SubtypeOrReport(entry, errorSink, 6, {112, 3}));
            break;
        case 7:
            pattern();
            break;
        default:
            break;
    }

    const int slots = record.SemanticSlotCount();
    // Slot names are the digits "1" to "3", so i = 2 reads slot "3". The record's own count can
    // lower the number read but not raise it above three.
    for (int i = 0; i < slots && i < 3; ++i) {
        record.SetSemanticSlot(i, JoinSemanticAtoms(entry.SemanticSlot(std::u16string(1, static_cast<char16_t>(u'1' + i)))));
    }
    record.SetAlwaysUse(entry.PreferredPOS() != 0 ? 1 : 0);
    return record;
}

}  // namespace mv
