/*
 * Presents user-dictionary entries as look-up results and defines the order in which results are
 * sorted. MakeLookupResultEntry asks the dictionary for its user-dictionary interface; if there is
 * one, Create fetches the entry group behind the paraphrase and copies it into a standalone entry,
 * held_. Most getters pass straight through to held_, while nearly all translation inflections are
 * computed by the base class. LookupResultKeyLess then sorts by dictionary number, and within one
 * user dictionary by the contents that UDEntryContentLess reads through the same entry interfaces.
 */
#include "engine/browsing/ud_dictionary_browsing_single_entry.h"

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/browsing/ud_standalone_entry.h"
#include "engine/dictionary/dictionary_interface.h"
#include "platform/com/bstr.h"

namespace mv {

// Leaves held_ unset. Create fills it afterwards, and until then the getters that depend on it
// answer E_NOINTERFACE.
UD_DictionaryBrowsingSingleEntry::UD_DictionaryBrowsingSingleEntry(LookupResultContext context,
                                                                   std::uint16_t dictionaryNumber,
                                                                   FinePOS_EX finePOS, Paraphrase_EX paraphrase)
    : DictionaryBrowsingSingleEntry(std::move(context), dictionaryNumber, std::move(finePOS), std::move(paraphrase)) {}

ComPtr<IDispatch> UD_DictionaryBrowsingSingleEntry::Create(LookupResultContext context,
                                                           const Dictionary_EX& dictionary,
                                                           const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase,
                                                           UDBrowsingAndEditingInterface_& browsing) {
    ComPtr<UD_DictionaryBrowsingSingleEntry> result = MakeComObject<UD_DictionaryBrowsingSingleEntry>(
        std::move(context), dictionary.DictionaryNumber(), finePOS, paraphrase);
    ComPtr<IUnknown> found;
    // Attach takes over the reference that EntryGroupOf returns; assigning it would add a second
    // one that nobody releases.
    found.Attach(browsing.EntryGroupOf(paraphrase));
    ComPtr<IUDEntryGroup> group;
    // A missing group and an object without the group interface both leave group null, so the one
    // test below covers both and throws E_FAIL.
    if (found) found->QueryInterface(IidOf<IUDEntryGroup>(), group.ReleaseAndGetVoidAddressOf());
    if (!group) throw HRESULT{E_FAIL};
    // The contents are copied once, here. The getters read this copy and do not go back to the
    // dictionary for them.
    ComPtr<IDispatch> held = UDStandaloneEntry::Create();
    CopyUDEntryGroupToUDEntry(held.Get(), group.Get());
    held->QueryInterface(IidOf<IDictionaryLookupResultEntry_UDEntry_EJ>(), result->held_.ReleaseAndGetVoidAddressOf());
    // The object has several dispatch bases, so the cast has to name one. It is the same base that
    // QueryInterface uses for IDispatch, which keeps the two answers equal.
    return ComPtr<IDispatch>(static_cast<atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry_EJ>*>(result.Get()));
}

HRESULT UD_DictionaryBrowsingSingleEntry::QueryInterface(REFIID riid, void** out) {
    using EJ = atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry_EJ>;
    // The first two rows send IDispatch and the general user-entry interface through the EJ base.
    // The last two also make the object a look-up result with learning data.
    return QueryInterfaceTable<Via<IDispatch, EJ>, Via<IDictionaryLookupResultEntry_UDEntry, EJ>, EJ,
                               atl::DispatchImpl<IDictionaryLookupResultEntry>,
                               atl::DispatchImpl<IDictionaryLookupResultEntry_LearningData>>(this, riid, out);
}

HRESULT UD_DictionaryBrowsingSingleEntry::Clone(IDispatch** clone) {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    // The clone is a standalone entry and no longer a look-up result. Create reads this object
    // through its public getters and throws an HRESULT on failure, hence the wrapper. Detach hands
    // the reference to the caller, and a failure leaves the null set above.
    return EntryProperty([&]() -> HRESULT {
        *clone = UDStandaloneEntry::Create(static_cast<IDictionaryLookupResultEntry_UDEntry*>(this)).Detach();
        return S_OK;
    });
}

// These getters differ only in the name. The result code, and the handling of the out pointer, are
// those of the held entry.
#define MV_HELD_GETTER(Name)                                                                      \
    HRESULT UD_DictionaryBrowsingSingleEntry::get_##Name(BSTR* value) {                           \
        return held_ ? Held()->get_##Name(value) : E_NOINTERFACE;                                 \
    }
MV_HELD_GETTER(SourcePartOfSpeech)
MV_HELD_GETTER(SourceSubPartOfSpeech)
MV_HELD_GETTER(SourceInflectionPattern)
MV_HELD_GETTER(SourceGender)
MV_HELD_GETTER(SourceDialect)
MV_HELD_GETTER(TranslationPartOfSpeech)
MV_HELD_GETTER(TranslationSubPartOfSpeech)
MV_HELD_GETTER(TranslationInflectionPattern)
MV_HELD_GETTER(TranslationGender)
MV_HELD_GETTER(TranslationDialect)
#undef MV_HELD_GETTER

HRESULT UD_DictionaryBrowsingSingleEntry::get_SourceInflection(BSTR inflectionName, BSTR* text) {
    return held_ ? Held()->get_SourceInflection(inflectionName, text) : E_NOINTERFACE;
}

HRESULT UD_DictionaryBrowsingSingleEntry::get_TranslationInflection(BSTR inflectionName, BSTR* text) {
    if (!held_) return E_NOINTERFACE;
    // Only this exact name is answered with the text stored in the entry. Other names, such as
    // Noun Base Form, go to the base class below.
    if (BstrView(inflectionName) == u"Verb Base Form") return Held()->get_TranslationInflection(inflectionName, text);
    if (!text) return E_POINTER;
    // Any other form is the one the dictionary computes; none gives "".
    Variant forms;
    // The base class overload gives a list of texts in a VARIANT, while this interface returns a
    // single one. The first is taken and any further ones are dropped: a list of two gives its
    // first text.
    const HRESULT hr = DictionaryBrowsingSingleEntry::get_TranslationInflection(inflectionName, &forms);
    if (FAILED(hr)) return hr;
    return EntryProperty([&]() -> HRESULT {
        const std::vector<std::u16string> texts = SafeArrayToWideStrings(forms);
        return ReturnText(texts.empty() ? std::u16string_view() : std::u16string_view(texts.front()), text);
    });
}

HRESULT UD_DictionaryBrowsingSingleEntry::get_SemanticSlot(BSTR slotName, VARIANT* atoms) {
    return held_ ? Held()->get_SemanticSlot(slotName, atoms) : E_NOINTERFACE;
}

HRESULT UD_DictionaryBrowsingSingleEntry::get_MiscelaneousAttribute(BSTR attributeName, BSTR* value) {
    return held_ ? Held()->get_MiscelaneousAttribute(attributeName, value) : E_NOINTERFACE;
}

HRESULT UD_DictionaryBrowsingSingleEntry::get_PreferredPOS(LONG* preferred) {
    if (!held_) return E_NOINTERFACE;
    if (!preferred) return E_POINTER;
    // Read into a local so that the caller's value is untouched on failure, then reduced to 0 or
    // 1.
    LONG value = 0;
    const HRESULT hr = Held()->get_PreferredPOS(&value);
    if (FAILED(hr)) return hr;
    *preferred = value != 0 ? 1 : 0;
    return S_OK;
}

HRESULT UD_DictionaryBrowsingSingleEntry::get_Postposition(LONG index, BSTR* text) {
    // Called on held_ itself, whose EJ interface has the postpositions; the other getters go
    // through Held().
    return held_ ? held_->get_Postposition(index, text) : E_NOINTERFACE;
}

// ---------------------------------------------------------------- making results

std::vector<ComPtr<IDispatch>> MakeLookupResultEntry(const LookupResultContext& context,
                                                     const Dictionary_EX& dictionary, const FinePOS_EX& finePOS,
                                                     const Paraphrase_EX& paraphrase) {
    std::vector<ComPtr<IDispatch>> results;
    // dynamic_cast passes a null pointer through, so a dictionary without this interface falls to
    // the plain entry below. Either way the vector holds exactly one result.
    auto* browsing = dynamic_cast<UDBrowsingAndEditingInterface_*>(
        dictionary.GetInterfaceByName(interface_names::kUDBrowsingAndEditing));
    if (browsing) {
        results.push_back(UD_DictionaryBrowsingSingleEntry::Create(context, dictionary, finePOS, paraphrase, *browsing));
        return results;
    }
    ComPtr<DictionaryBrowsingSingleEntry> entry =
        MakeComObject<DictionaryBrowsingSingleEntry>(context, dictionary.DictionaryNumber(), finePOS, paraphrase);
    results.emplace_back(static_cast<DictionaryBrowsingSingleEntry::DefaultDispatch*>(entry.Get()));
    return results;
}

// ---------------------------------------------------------------- the order of results

namespace {

// -1, 0 or 1 as a is before, equal to or after b.
int Compare(const std::u16string& a, const std::u16string& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Reading an inflection can throw an HRESULT. The comparison treats such a form as an empty text,
// which sorts before any other, so one unreadable form does not stop the sort. Other exceptions
// pass through.
std::u16string OrEmpty(const auto& read) {
    try {
        return read();
    } catch (HRESULT) {
        return {};
    }
}

}  // namespace

bool UDEntryContentLess(IUnknown* aObject, IUnknown* bObject) {
    const UDEntryAccess a(aObject);
    const UDEntryAccess b(bObject);
    using Read = std::u16string (UDEntryAccess::*)() const;
    // The first difference decides. After this loop both entries have the same parts of speech, so
    // the name lists taken from a below fit b as well.
    for (Read read : {&UDEntryAccess::SourcePartOfSpeech, &UDEntryAccess::SourceSubPartOfSpeech,
                      &UDEntryAccess::TranslationPartOfSpeech, &UDEntryAccess::TranslationSubPartOfSpeech}) {
        if (const int c = Compare((a.*read)(), (b.*read)())) return c < 0;
    }
    for (const std::u16string& name : SourceInflectionNameList(a.SourcePartOfSpeech())) {
        const int c = Compare(OrEmpty([&] { return a.SourceInflection(name); }),
                              OrEmpty([&] { return b.SourceInflection(name); }));
        if (c) return c < 0;
    }
    for (const std::u16string& name : TranslationInflectionNameList(a.TranslationPartOfSpeech())) {
        const int c = Compare(OrEmpty([&] { return a.TranslationInflection(name); }),
                              OrEmpty([&] { return b.TranslationInflection(name); }));
        if (c) return c < 0;
    }
    for (const char16_t* slot : {u"1", u"2", u"3"}) {
        // The atoms are compared as joined text, and a slot without atoms joins to automatic. An
        // empty slot therefore sorts by that word: after animal and before human.
        if (const int c = Compare(JoinSemanticAtoms(a.SemanticSlot(slot)), JoinSemanticAtoms(b.SemanticSlot(slot)))) {
            return c < 0;
        }
    }
    const bool aPreferred = a.PreferredPOS() != 0;
    const bool bPreferred = b.PreferredPOS() != 0;
    // Entries that are not preferred come first. The values are reduced to flags, so 1 and 2 count
    // as equal.
    if (aPreferred != bPreferred) return !aPreferred && bPreferred;
    if (a.HasPostpositions() && b.HasPostpositions()) {
        for (LONG i = 0; i < 2; ++i) {
            if (const int c = Compare(a.Postposition(i), b.Postposition(i))) return c < 0;
        }
    }
    // Equal entries give false in both directions, as a sort or an ordered container requires of
    // its comparison.
    return false;
}

bool LookupResultKeyLess(const LookupResultKey& a, const LookupResultKey& b) {
    if (a.dictionaryNumber != b.dictionaryNumber) return a.dictionaryNumber < b.dictionaryNumber;
    // Both numbers are equal here, so testing one is enough. Outside user dictionaries the
    // paraphrase key decides and the entry objects are not touched; in a user dictionary the key
    // is ignored and both entries must be readable.
    if (!IsUserDictionaryNumber(a.dictionaryNumber)) return a.paraphraseKey < b.paraphraseKey;
    return UDEntryContentLess(a.entry.Get(), b.entry.Get());
}

}  // namespace mv
