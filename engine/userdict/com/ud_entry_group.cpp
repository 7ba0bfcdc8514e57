/*
 * Gives COM clients access to one dictionary entry record, and turns a group back into a record.
 * Each accessor checks its pointer or range and then reads or writes the record the object holds,
 * so changes show at once in later calls, but only Validate judges the entry as a whole.
 * Comparison and conversion read the other group through its interface, so they work with any
 * implementation of it. Inside, failures travel as thrown HRESULTs, which Clone, IsSame and
 * Validate turn into return values.
 */
#include "engine/userdict/com/ud_entry_group.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/learning_weight.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace mv {

namespace {

// Hands the caller a new string to free. The length is passed explicitly, so text with embedded
// zero characters is copied whole.
HRESULT PutText(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null BSTR stands for an empty string, so a null result counts as lack of memory only when
    // there was text to copy.
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

// Copies the text, so the record does not depend on the caller's string.
std::u16string TextOf(BSTR text) { return std::u16string(BstrView(text)); }

// Both bounds are included.
bool InRange(LONG value, LONG low, LONG high) { return value >= low && value <= high; }

// Gets a value through the group's interface; a failure is thrown.
template <class T, class Getter>
T Get(IUDEntryGroup* group, Getter getter) {
    // The getter is a pointer to an interface method, so the call reaches whatever object
    // implements the group. Callers must be ready for the thrown HRESULT.
    T value{};
    const HRESULT hr = (group->*getter)(&value);
    if (FAILED(hr)) throw hr;
    return value;
}

template <class Getter>
LONG GetAt(IUDEntryGroup* group, Getter getter, LONG index) {
    // The same for a number held per inflection slot, where the index is passed on and a range
    // failure is thrown too.
    LONG value = 0;
    const HRESULT hr = (group->*getter)(index, &value);
    if (FAILED(hr)) throw hr;
    return value;
}

std::u16string GetText(IUDEntryGroup* group, HRESULT (IUDEntryGroup::*getter)(BSTR*)) {
    // The Bstr owns the returned string and frees it on return and on a throw; the result is a
    // copy.
    Bstr text;
    const HRESULT hr = (group->*getter)(text.ReleaseAndGetAddressOf());
    if (FAILED(hr)) throw hr;
    return std::u16string(text.View());
}

std::u16string GetTextAt(IUDEntryGroup* group, HRESULT (IUDEntryGroup::*getter)(LONG, BSTR*), LONG index) {
    Bstr text;
    const HRESULT hr = (group->*getter)(index, text.ReleaseAndGetAddressOf());
    if (FAILED(hr)) throw hr;
    return std::u16string(text.View());
}

}  // namespace

float LearningWeight(LONG count, LONG flags) {
    if (flags & 0x0B) return static_cast<float>(static_cast<std::int16_t>(count)) / 2048.0f;
    float weight = 0.0f;
    // A negative count runs no step, and a count such as 500 gives the same weight as 100.
    const LONG steps = std::clamp<LONG>(count, 0, 100);
    for (LONG i = 0; i < steps; ++i) weight = IncrementLearningWeight(weight);
    return weight;
}

// Copies every field through the interface. The first getter that fails throws, and the
// half-filled record is dropped; the HRESULT passes on to the caller.
UDEntryInOSS_EX EntryRecordFromUDEntryGroup(IUDEntryGroup* group) {
    UDEntryInOSS_EX record;
    record.SetGrossPOS(Get<LONG>(group, &IUDEntryGroup::get_GrossPOS));
    record.SetVerbSubtype(static_cast<std::uint32_t>(Get<LONG>(group, &IUDEntryGroup::get_VerbSubtype)));
    record.SetPrepositionSubtype(Get<LONG>(group, &IUDEntryGroup::get_PrepositionType));
    record.SetAdjectiveSubtype(Get<LONG>(group, &IUDEntryGroup::get_AdjectiveSubtype));
    // The interface calls this value the preferred part of speech, while the record keeps it as
    // always-use.
    record.SetAlwaysUse(static_cast<std::uint32_t>(Get<LONG>(group, &IUDEntryGroup::get_PreferredPOS)));
    for (int i = 0; i < UDEntryInOSS_EX::kInflections; ++i) {
        // Both forms of learning data become a weight here. A count that already is a weight comes
        // through unchanged, as 1024 gives 0.5 and then 1024 again; a step count is replaced by
        // its weight times 2048, rounded down.
        const float weight = LearningWeight(GetAt(group, &IUDEntryGroup::get_LearningCount, i),
                                            GetAt(group, &IUDEntryGroup::get_LearningFlags, i));
        record.SetLearningCount(i, static_cast<std::int16_t>(std::floor(weight * 2048.0f)));
        // Marks the count as a stored weight. Without these bits LearningWeight would later take
        // the number as steps.
        record.SetLearningFlags(i, 0x0B);
        record.SetSourceInflection(i, GetTextAt(group, &IUDEntryGroup::get_SourceInflection, i));
    }
    for (int i = 0; i < UDEntryInOSS_EX::kSemanticSlots; ++i)
        record.SetSemanticSlot(i, GetTextAt(group, &IUDEntryGroup::get_SemanticSlot, i));
    record.SetTranslation(GetText(group, &IUDEntryGroup::get_Translation));
    record.SetTranslationInflectionPattern(GetText(group, &IUDEntryGroup::get_TranslationInflectionPattern));
    for (int i = 0; i < UDEntryInOSS_EX::kPostpositions; ++i)
        record.SetPostposition(i, GetTextAt(group, &IUDEntryGroup::get_Postposition, i));
    return record;
}

// The copy has its own record, so later changes to either group do not show in the other. The out
// pointer is cleared first, and so holds null if making the copy throws.
HRESULT COM_UDEntryGroup_EJ::Clone(IUDEntryGroup** clone) {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    try {
        *clone = new COM_UDEntryGroup_EJ(record_);
        (*clone)->AddRef();
        return S_OK;
    } catch (HRESULT hr) {
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

// Compares field by field and stops at the first difference. A null pointer or an object that is
// not an entry group is simply different, S_FALSE, not an error.
HRESULT COM_UDEntryGroup_EJ::IsSame(IDispatch* other) {
    try {
        ComPtr<IUDEntryGroup> group;
        if (!other || FAILED(other->QueryInterface(IID_IUDEntryGroup, group.ReleaseAndGetVoidAddressOf())) || !group)
            return S_FALSE;
        IUDEntryGroup* g = group.Get();
        if (record_.GrossPOS() != Get<LONG>(g, &IUDEntryGroup::get_GrossPOS)) return S_FALSE;
        if (static_cast<LONG>(record_.VerbSubtype()) != Get<LONG>(g, &IUDEntryGroup::get_VerbSubtype)) return S_FALSE;
        if (record_.PrepositionSubtype() != Get<LONG>(g, &IUDEntryGroup::get_PrepositionType)) return S_FALSE;
        if (record_.AdjectiveSubtype() != Get<LONG>(g, &IUDEntryGroup::get_AdjectiveSubtype)) return S_FALSE;
        if (static_cast<LONG>(record_.AlwaysUse()) != Get<LONG>(g, &IUDEntryGroup::get_PreferredPOS)) return S_FALSE;
        if (record_.Translation() != GetText(g, &IUDEntryGroup::get_Translation)) return S_FALSE;
        if (record_.TranslationInflectionPattern() != GetText(g, &IUDEntryGroup::get_TranslationInflectionPattern))
            return S_FALSE;
        for (int i = 0; i < UDEntryInOSS_EX::kPostpositions; ++i)
            if (record_.Postposition(i) != GetTextAt(g, &IUDEntryGroup::get_Postposition, i)) return S_FALSE;
        for (int i = 0; i < UDEntryInOSS_EX::kInflections; ++i) {
            if (record_.SourceInflection(i) != GetTextAt(g, &IUDEntryGroup::get_SourceInflection, i)) return S_FALSE;
            // Compares weights, not raw counts, so 500 and 100 steps are equal. The comparison is
            // exact: a weight built from steps can differ from its stored form, which was rounded
            // down.
            const float own = LearningWeight(record_.LearningCount(i), static_cast<LONG>(record_.LearningFlags(i)));
            const float theirs = LearningWeight(GetAt(g, &IUDEntryGroup::get_LearningCount, i),
                                                GetAt(g, &IUDEntryGroup::get_LearningFlags, i));
            if (own != theirs) return S_FALSE;
        }
        for (int i = 0; i < UDEntryInOSS_EX::kSemanticSlots; ++i)
            if (record_.SemanticSlot(i) != GetTextAt(g, &IUDEntryGroup::get_SemanticSlot, i)) return S_FALSE;
        return S_OK;
    } catch (HRESULT hr) {
        // A getter of the other group failed; its own code is returned, so callers can tell this
        // from a plain difference.
        return hr;
    } catch (...) {
        return E_FAIL;
    }
}

// S_FALSE means the entry was checked and found invalid; E_FAIL means the check itself broke off.
// The callback passes the problems found to the error object together with the entry to report,
// and exists just for this call.
HRESULT COM_UDEntryGroup_EJ::Validate(IDispatch* errorInterface, IDispatch* entryToReport) {
    try {
        ErrorCallback callback(errorInterface, entryToReport);
        return record_.Check(&callback) ? S_OK : S_FALSE;
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT COM_UDEntryGroup_EJ::get_GrossPOS(LONG* grossPOS) {
    if (!grossPOS) return E_POINTER;
    *grossPOS = record_.GrossPOS();
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_GrossPOS(LONG grossPOS) {
    // Zero cannot be set through the interface, though a record wrapped directly may hold it.
    if (!InRange(grossPOS, 1, 7)) return E_FAIL;
    record_.SetGrossPOS(grossPOS);
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_InflectionCount(LONG* count) {
    if (!count) return E_POINTER;
    *count = record_.InflectionCount();
    return S_OK;
}

// Depends on the argument alone, not on the record: 3 gives 2, 4 gives 5, and the other values
// from 1 to 7 give 1.
HRESULT COM_UDEntryGroup_EJ::InflectionCountForPOS(LONG grossPOS, LONG* count) {
    if (!count) return E_POINTER;
    if (!InRange(grossPOS, 1, 7)) return E_FAIL;
    *count = grossPOS == 3 ? 2 : grossPOS == 4 ? 5 : 1;
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_SourceInflection(LONG index, BSTR* text) {
    // The index is checked before the pointer, so a bad index gives E_FAIL even when the pointer
    // is null. All five slots are open whatever the part of speech.
    if (!InRange(index, 0, 4)) return E_FAIL;
    return PutText(record_.SourceInflection(index), text);
}

HRESULT COM_UDEntryGroup_EJ::put_SourceInflection(LONG index, BSTR text) {
    if (!InRange(index, 0, 4)) return E_FAIL;
    record_.SetSourceInflection(index, TextOf(text));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_LearningCount(LONG index, LONG* count) {
    if (!InRange(index, 0, 4)) return E_FAIL;
    if (!count) return E_POINTER;
    *count = record_.LearningCount(index);
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_LearningCount(LONG index, LONG count) {
    if (!InRange(index, 0, 4)) return E_FAIL;
    // The count is stored as given, without a range check. Its meaning depends on the flags of the
    // same slot, so the two should be set together.
    record_.SetLearningCount(index, count);
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_LearningFlags(LONG index, LONG* flags) {
    if (!InRange(index, 0, 4)) return E_FAIL;
    if (!flags) return E_POINTER;
    *flags = static_cast<LONG>(record_.LearningFlags(index));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_LearningFlags(LONG index, LONG flags) {
    if (!InRange(index, 0, 4)) return E_FAIL;
    record_.SetLearningFlags(index, static_cast<std::uint32_t>(flags));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_Translation(BSTR* text) { return PutText(record_.Translation(), text); }

HRESULT COM_UDEntryGroup_EJ::put_Translation(BSTR text) {
    // Any text is taken, even an empty one; whether it makes a valid entry is left to Validate.
    record_.SetTranslation(TextOf(text));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_VerbSubtype(LONG* subtype) {
    if (!subtype) return E_POINTER;
    *subtype = static_cast<LONG>(record_.VerbSubtype());
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_VerbSubtype(LONG subtype) {
    if (!InRange(subtype, 0, 9)) return E_FAIL;
    record_.SetVerbSubtype(static_cast<std::uint32_t>(subtype));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_PrepositionType(LONG* subtype) {
    if (!subtype) return E_POINTER;
    *subtype = record_.PrepositionSubtype();
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_PrepositionType(LONG subtype) {
    if (!InRange(subtype, 0, 2)) return E_FAIL;
    // The interface speaks of a type where the record has a subtype; the value is the same.
    record_.SetPrepositionSubtype(subtype);
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_AdjectiveSubtype(LONG* subtype) {
    if (!subtype) return E_POINTER;
    *subtype = record_.AdjectiveSubtype();
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_AdjectiveSubtype(LONG subtype) {
    if (!InRange(subtype, 0, 2)) return E_FAIL;
    record_.SetAdjectiveSubtype(subtype);
    return S_OK;
}

// The reserved properties have no place in the record: getters return a fixed text, and setters
// report success and drop what they are given.
HRESULT COM_UDEntryGroup_EJ::get_ReservedText1(BSTR* text) { return PutText(u"", text); }
HRESULT COM_UDEntryGroup_EJ::put_ReservedText1(BSTR) { return S_OK; }
HRESULT COM_UDEntryGroup_EJ::get_ReservedText2(BSTR* text) { return PutText(u"", text); }
HRESULT COM_UDEntryGroup_EJ::put_ReservedText2(BSTR) { return S_OK; }

HRESULT COM_UDEntryGroup_EJ::get_LeaderInflection(BSTR* text) {
    // The index goes through the same range check as one from a client, so a leader index outside
    // 0 to 4 would give E_FAIL.
    return get_SourceInflection(static_cast<LONG>(record_.LeaderIndex()), text);
}

HRESULT COM_UDEntryGroup_EJ::get_LeaderInflectionIndex(LONG* index) {
    if (!index) return E_POINTER;
    *index = static_cast<LONG>(record_.LeaderIndex());
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_TranslationInflectionPattern(BSTR* text) {
    return PutText(record_.TranslationInflectionPattern(), text);
}

HRESULT COM_UDEntryGroup_EJ::put_TranslationInflectionPattern(BSTR text) {
    record_.SetTranslationInflectionPattern(TextOf(text));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_Postposition(LONG index, BSTR* text) {
    // Two slots, against five for inflections and three for semantic slots.
    if (!InRange(index, 0, 1)) return E_FAIL;
    return PutText(record_.Postposition(index), text);
}

HRESULT COM_UDEntryGroup_EJ::put_Postposition(LONG index, BSTR text) {
    if (!InRange(index, 0, 1)) return E_FAIL;
    record_.SetPostposition(index, TextOf(text));
    return S_OK;
}

// The attribute name is ignored, so every name yields an empty value.
HRESULT COM_UDEntryGroup_EJ::get_ReservedAttribute(BSTR, BSTR* value) { return PutText(u"", value); }
HRESULT COM_UDEntryGroup_EJ::put_ReservedAttribute(BSTR, BSTR) { return S_OK; }

HRESULT COM_UDEntryGroup_EJ::get_PreferredPOS(LONG* alwaysUse) {
    if (!alwaysUse) return E_POINTER;
    *alwaysUse = static_cast<LONG>(record_.AlwaysUse());
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::put_PreferredPOS(LONG alwaysUse) {
    if (!InRange(alwaysUse, 0, 2)) return E_FAIL;
    // Stored as the always-use value, which IsSame compares along with the other fields.
    record_.SetAlwaysUse(static_cast<std::uint32_t>(alwaysUse));
    return S_OK;
}

HRESULT COM_UDEntryGroup_EJ::get_SemanticSlot(LONG index, BSTR* text) {
    if (!InRange(index, 0, 2)) return E_FAIL;
    return PutText(record_.SemanticSlot(index), text);
}

HRESULT COM_UDEntryGroup_EJ::put_SemanticSlot(LONG index, BSTR text) {
    if (!InRange(index, 0, 2)) return E_FAIL;
    record_.SetSemanticSlot(index, TextOf(text));
    return S_OK;
}

// Answers "Unknown" where the first two reserved texts are empty, whatever was put before.
HRESULT COM_UDEntryGroup_EJ::get_ReservedText3(BSTR* text) { return PutText(u"Unknown", text); }
HRESULT COM_UDEntryGroup_EJ::put_ReservedText3(BSTR) { return S_OK; }
HRESULT COM_UDEntryGroup_EJ::get_ReservedText4(BSTR* text) { return PutText(u"Unknown", text); }
HRESULT COM_UDEntryGroup_EJ::put_ReservedText4(BSTR) { return S_OK; }

}  // namespace mv
