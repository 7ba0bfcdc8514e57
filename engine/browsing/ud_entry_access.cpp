/*
 * Wraps raw COM calls on user-dictionary groups and entries so that callers work with wide
 * strings, numbers and exceptions instead of BSTRs and HRESULTs. A call runs from a typed method
 * through a null check on the held interface to a small helper that makes the COM call, throws on
 * failure and hands back an owned value. Entries are reached through two interfaces that are
 * queried separately, since the postpositions sit on the second one. The two collecting functions
 * at the end build on these accessors and read whole groups of names, with the entry's own part of
 * speech deciding which names are asked for.
 */
#include "engine/browsing/ud_entry_access.h"

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv {

namespace {

// Throws the HRESULT itself as the exception, which the collecting functions below catch by that
// type. Success codes other than S_OK, such as S_FALSE, pass as success.
void Check(HRESULT hr) {
    if (FAILED(hr)) throw hr;
}

template <class I>
std::u16string Text(I* object, HRESULT (I::*getter)(BSTR*)) {
    // The Bstr owns the string that the getter returns, so it is freed after the copy and also
    // when Check throws.
    Bstr text;
    Check((object->*getter)(text.ReleaseAndGetAddressOf()));
    return text.Str();
}

// The form for getters that take an index or a name before the result. A BSTR argument stays owned
// by the caller, which must keep it alive for the length of the call.
template <class I, class Argument>
std::u16string Text(I* object, HRESULT (I::*getter)(Argument, BSTR*), Argument argument) {
    Bstr text;
    Check((object->*getter)(argument, text.ReleaseAndGetAddressOf()));
    return text.Str();
}

template <class I>
LONG Number(I* object, HRESULT (I::*getter)(LONG*)) {
    LONG value = 0;
    Check((object->*getter)(&value));
    return value;
}

template <class I>
ComPtr<I> Query(IUnknown* object) {
    ComPtr<I> result;
    // The result of the query is not looked at: an object without the interface, like a null
    // object, simply gives an empty pointer. The callers decide whether that is an error.
    if (object) object->QueryInterface(IidOf<I>(), result.ReleaseAndGetVoidAddressOf());
    return result;
}

}  // namespace

// The null check in front of the group getters, so that a group access made over a null pointer
// fails on its first read and not when it is built. The pointer returned is borrowed from the
// member and must not be released. The braces make the thrown type HRESULT, because a catch clause
// does not convert between integer types.
IUDEntryGroup* UDEntryGroupAccess::Checked() const {
    if (!group_) throw HRESULT{E_NOINTERFACE};
    return group_.Get();
}

LONG UDEntryGroupAccess::GrossPOS() const { return Number(Checked(), &IUDEntryGroup::get_GrossPOS); }
// The index is passed on unchecked, so a bad one shows up only as whatever failing HRESULT the
// group returns.
std::u16string UDEntryGroupAccess::SourceInflection(LONG index) const {
    return Text<IUDEntryGroup, LONG>(Checked(), &IUDEntryGroup::get_SourceInflection, index);
}
std::u16string UDEntryGroupAccess::Translation() const { return Text(Checked(), &IUDEntryGroup::get_Translation); }
LONG UDEntryGroupAccess::VerbSubtype() const { return Number(Checked(), &IUDEntryGroup::get_VerbSubtype); }
LONG UDEntryGroupAccess::PrepositionType() const { return Number(Checked(), &IUDEntryGroup::get_PrepositionType); }
LONG UDEntryGroupAccess::AdjectiveSubtype() const { return Number(Checked(), &IUDEntryGroup::get_AdjectiveSubtype); }
std::u16string UDEntryGroupAccess::TranslationInflectionPattern() const {
    return Text(Checked(), &IUDEntryGroup::get_TranslationInflectionPattern);
}
std::u16string UDEntryGroupAccess::Postposition(LONG index) const {
    return Text<IUDEntryGroup, LONG>(Checked(), &IUDEntryGroup::get_Postposition, index);
}
LONG UDEntryGroupAccess::PreferredPOS() const { return Number(Checked(), &IUDEntryGroup::get_PreferredPOS); }
std::u16string UDEntryGroupAccess::SemanticSlot(LONG index) const {
    return Text<IUDEntryGroup, LONG>(Checked(), &IUDEntryGroup::get_SemanticSlot, index);
}
std::string UDEntryGroupAccess::SemanticSlotNarrow(LONG index) const {
    // The conversion takes a plain pointer, so the text counts only up to its first null
    // character. CopyUDEntryGroupToUDEntry uses this form because it splits the atoms from narrow
    // text.
    const std::u16string text = SemanticSlot(index);
    return WideToNarrowString(text.c_str());
}

// Both queries are independent and neither failure throws here. A null object leaves both pointers
// empty, and callers can test HasEntry or HasPostpositions before they read.
UDEntryAccess::UDEntryAccess(IUnknown* entry)
    : entry_(Query<IDictionaryLookupResultEntry_UDEntry>(entry)),
      ej_(Query<IDictionaryLookupResultEntry_UDEntry_EJ>(entry)) {}

IDictionaryLookupResultEntry_UDEntry* UDEntryAccess::Checked() const {
    if (!entry_) throw HRESULT{E_NOINTERFACE};
    return entry_.Get();
}

// Guards only the postposition calls. An object with the plain entry interface alone can serve the
// other accessors and still throw E_NOINTERFACE here.
IDictionaryLookupResultEntry_UDEntry_EJ* UDEntryAccess::CheckedEJ() const {
    if (!ej_) throw HRESULT{E_NOINTERFACE};
    return ej_.Get();
}

using UDEntry = IDictionaryLookupResultEntry_UDEntry;

std::u16string UDEntryAccess::SourcePartOfSpeech() const { return Text(Checked(), &UDEntry::get_SourcePartOfSpeech); }
std::u16string UDEntryAccess::SourceSubPartOfSpeech() const {
    return Text(Checked(), &UDEntry::get_SourceSubPartOfSpeech);
}
std::u16string UDEntryAccess::TranslationPartOfSpeech() const {
    return Text(Checked(), &UDEntry::get_TranslationPartOfSpeech);
}
std::u16string UDEntryAccess::TranslationSubPartOfSpeech() const {
    return Text(Checked(), &UDEntry::get_TranslationSubPartOfSpeech);
}
std::u16string UDEntryAccess::TranslationInflectionPattern() const {
    return Text(Checked(), &UDEntry::get_TranslationInflectionPattern);
}
std::u16string UDEntryAccess::SourceInflection(const std::u16string& name) const {
    // The name needs a real BSTR, which must outlive the getter call below; the local owns it
    // until the text has been copied out.
    const Bstr n{std::u16string_view(name)};
    return Text<UDEntry, BSTR>(Checked(), &UDEntry::get_SourceInflection, n.Get());
}
std::u16string UDEntryAccess::TranslationInflection(const std::u16string& name) const {
    const Bstr n{std::u16string_view(name)};
    return Text<UDEntry, BSTR>(Checked(), &UDEntry::get_TranslationInflection, n.Get());
}
std::vector<std::u16string> UDEntryAccess::SemanticSlot(const std::u16string& name) const {
    const Bstr n{std::u16string_view(name)};
    // The Variant owns the array that the getter fills in, so it is cleared on leaving, even when
    // the conversion to strings throws.
    Variant atoms;
    Check(Checked()->get_SemanticSlot(n.Get(), &atoms));
    return SafeArrayToWideStrings(atoms);
}
LONG UDEntryAccess::PreferredPOS() const { return Number(Checked(), &UDEntry::get_PreferredPOS); }
std::u16string UDEntryAccess::Postposition(LONG index) const {
    return Text<IDictionaryLookupResultEntry_UDEntry_EJ, LONG>(CheckedEJ(),
                                                               &IDictionaryLookupResultEntry_UDEntry_EJ::get_Postposition,
                                                               index);
}

namespace {
// Makes a BSTR for the length of one put call and frees it afterwards. A refusal by the entry
// object, for instance E_FAIL from the read-only look-up result, comes out as an exception.
void PutText(UDEntry* entry, HRESULT (UDEntry::*putter)(BSTR), const std::u16string& text) {
    const Bstr t{std::u16string_view(text)};
    Check((entry->*putter)(t.Get()));
}
void PutNamedText(UDEntry* entry, HRESULT (UDEntry::*putter)(BSTR, BSTR), const std::u16string& name,
                  const std::u16string& text) {
    const Bstr n{std::u16string_view(name)};
    const Bstr t{std::u16string_view(text)};
    Check((entry->*putter)(n.Get(), t.Get()));
}
}  // namespace

void UDEntryAccess::PutSourcePartOfSpeech(const std::u16string& text) const {
    PutText(Checked(), &UDEntry::put_SourcePartOfSpeech, text);
}
void UDEntryAccess::PutSourceSubPartOfSpeech(const std::u16string& text) const {
    PutText(Checked(), &UDEntry::put_SourceSubPartOfSpeech, text);
}
void UDEntryAccess::PutTranslationPartOfSpeech(const std::u16string& text) const {
    PutText(Checked(), &UDEntry::put_TranslationPartOfSpeech, text);
}
void UDEntryAccess::PutTranslationInflectionPattern(const std::u16string& text) const {
    PutText(Checked(), &UDEntry::put_TranslationInflectionPattern, text);
}
void UDEntryAccess::PutSourceInflection(const std::u16string& name, const std::u16string& text) const {
    PutNamedText(Checked(), &UDEntry::put_SourceInflection, name, text);
}
void UDEntryAccess::PutTranslationInflection(const std::u16string& name, const std::u16string& text) const {
    PutNamedText(Checked(), &UDEntry::put_TranslationInflection, name, text);
}
// The atoms travel as an array of BSTRs inside a Variant that lives until the put has returned. An
// empty list is still written, so it can be used to replace the atoms of a slot.
void UDEntryAccess::PutSemanticSlot(const std::u16string& name, const std::vector<std::u16string>& atoms) const {
    const Bstr n{std::u16string_view(name)};
    Variant value = WideStringsToBSTRArrayVariant(atoms);
    Check(Checked()->put_SemanticSlot(n.Get(), value));
}
void UDEntryAccess::PutPreferredPOS(LONG value) const { Check(Checked()->put_PreferredPOS(value)); }
void UDEntryAccess::PutPostposition(LONG index, const std::u16string& text) const {
    const Bstr t{std::u16string_view(text)};
    Check(CheckedEJ()->put_Postposition(index, t.Get()));
}

// The part of speech is read outside the try block, so a failure there, or a missing entry
// interface, is thrown to the caller. Only the reads of single names are forgiven. The keys come
// from the name list and not from the entry, so a text stored under a name outside that list is
// left out.
std::map<std::u16string, std::u16string> CollectInflectionTexts(const UDEntryAccess& entry, InflectionSide side) {
    std::map<std::u16string, std::u16string> texts;
    const bool source = side == InflectionSide::kSource;
    const std::u16string pos = source ? entry.SourcePartOfSpeech() : entry.TranslationPartOfSpeech();
    const std::vector<std::u16string> names =
        source ? SourceInflectionNameList(pos) : TranslationInflectionNameList(pos);
    for (const std::u16string& name : names) {
        std::u16string text;
        try {
            text = source ? entry.SourceInflection(name) : entry.TranslationInflection(name);
        } catch (HRESULT) {
            text.clear();
        }
        texts.emplace(name, std::move(text));
    }
    return texts;
}

std::map<std::u16string, std::vector<std::u16string>> CollectSemanticSlots(const UDEntryAccess& entry) {
    std::map<std::u16string, std::vector<std::u16string>> slots;
    // The slot names depend on the source part of speech alone. As with the inflections, a failure
    // to read it is thrown, while a failing slot is kept in the map with an empty list.
    for (const std::u16string& name : SemanticSlotNameList(entry.SourcePartOfSpeech())) {
        std::vector<std::u16string> atoms;
        try {
            atoms = entry.SemanticSlot(name);
        } catch (HRESULT) {
            atoms.clear();
        }
        slots.emplace(name, std::move(atoms));
    }
    return slots;
}

}  // namespace mv
