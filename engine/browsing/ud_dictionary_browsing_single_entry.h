#pragma once
// A look-up hit in a user dictionary: the general result entry plus a
// read-only view of the user entry in its stored form (a standalone copy of
// its entry group), so that a client can show every field and start editing
// from a clone. Also the order that tells look-up results apart, by which a
// look-up reports each result once.

#include <vector>

#include "engine/browsing/dictionary_browsing_single_entry.h"

namespace mv {

class UD_DictionaryBrowsingSingleEntry final : public DictionaryBrowsingSingleEntry,
                                               public atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry_EJ> {
public:
    // A result over the paraphrase with a copy of the entry group that holds
    // it, from the dictionary's browsing interface. E_FAIL when the group
    // does not answer IUDEntryGroup.
    static ComPtr<IDispatch> Create(LookupResultContext context, const Dictionary_EX& dictionary,
                                    const FinePOS_EX& finePOS, const Paraphrase_EX& paraphrase,
                                    UDBrowsingAndEditingInterface_& browsing);

    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override { return DictionaryBrowsingSingleEntry::AddRef(); }
    ULONG Release() override { return DictionaryBrowsingSingleEntry::Release(); }

    // The getters of both entry interfaces answer with the held entry's
    // values, except the inflection arrays and the dictionary name of the
    // general interface. Every put fails with E_FAIL.
    HRESULT Clone(IDispatch** clone) override;
    HRESULT get_SourcePartOfSpeech(BSTR* pos) override;
    HRESULT put_SourcePartOfSpeech(BSTR) override { return E_FAIL; }
    HRESULT get_SourceSubPartOfSpeech(BSTR* subPos) override;
    HRESULT put_SourceSubPartOfSpeech(BSTR) override { return E_FAIL; }
    using DictionaryBrowsingSingleEntry::get_SourceInflection;
    HRESULT get_SourceInflection(BSTR inflectionName, BSTR* text) override;
    HRESULT put_SourceInflection(BSTR, BSTR) override { return E_FAIL; }
    HRESULT get_SourceInflectionPattern(BSTR* pattern) override;
    HRESULT put_SourceInflectionPattern(BSTR) override { return E_FAIL; }
    HRESULT get_SourceGender(BSTR* gender) override;
    HRESULT put_SourceGender(BSTR) override { return E_FAIL; }
    HRESULT get_SourceDialect(BSTR* dialect) override;
    HRESULT put_SourceDialect(BSTR) override { return E_FAIL; }
    HRESULT get_TranslationPartOfSpeech(BSTR* pos) override;
    HRESULT put_TranslationPartOfSpeech(BSTR) override { return E_FAIL; }
    HRESULT get_TranslationSubPartOfSpeech(BSTR* subPos) override;
    HRESULT put_TranslationSubPartOfSpeech(BSTR) override { return E_FAIL; }
    using DictionaryBrowsingSingleEntry::get_TranslationInflection;
    HRESULT get_TranslationInflection(BSTR inflectionName, BSTR* text) override;
    HRESULT put_TranslationInflection(BSTR, BSTR) override { return E_FAIL; }
    HRESULT get_TranslationInflectionPattern(BSTR* pattern) override;
    HRESULT put_TranslationInflectionPattern(BSTR) override { return E_FAIL; }
    HRESULT get_TranslationGender(BSTR* gender) override;
    HRESULT put_TranslationGender(BSTR) override { return E_FAIL; }
    HRESULT get_TranslationDialect(BSTR* dialect) override;
    HRESULT put_TranslationDialect(BSTR) override { return E_FAIL; }
    HRESULT get_SemanticSlot(BSTR slotName, VARIANT* atoms) override;
    HRESULT put_SemanticSlot(BSTR, VARIANT) override { return E_FAIL; }
    HRESULT get_MiscelaneousAttribute(BSTR attributeName, BSTR* value) override;
    HRESULT put_MiscelaneousAttribute(BSTR, BSTR) override { return E_FAIL; }
    HRESULT get_PreferredPOS(LONG* preferred) override;
    HRESULT put_PreferredPOS(LONG) override { return E_FAIL; }
    HRESULT get_Postposition(LONG index, BSTR* text) override;
    HRESULT put_Postposition(LONG, BSTR) override { return E_FAIL; }

    UD_DictionaryBrowsingSingleEntry(LookupResultContext context, std::uint16_t dictionaryNumber, FinePOS_EX finePOS,
                                     Paraphrase_EX paraphrase);

private:
    ~UD_DictionaryBrowsingSingleEntry() override = default;

    IDictionaryLookupResultEntry_UDEntry* Held() const { return held_.Get(); }

    ComPtr<IDictionaryLookupResultEntry_UDEntry_EJ> held_;
};

// The result objects of one look-up hit (one element): a user-dictionary
// result when the dictionary has the browsing interface, else a general one.
std::vector<ComPtr<IDispatch>> MakeLookupResultEntry(const LookupResultContext& context,
                                                     const Dictionary_EX& dictionary, const FinePOS_EX& finePOS,
                                                     const Paraphrase_EX& paraphrase);

// What a look-up remembers of a reported result.
struct LookupResultKey {
    std::int32_t paraphraseKey = 0;  // dictionaries other than user dictionaries
    ComPtr<IDispatch> entry;         // user dictionaries: a standalone copy of the entry
    std::uint16_t dictionaryNumber = 0;
};

// Dictionary number first; then the paraphrase key, or for user
// dictionaries the entries' content. A failing read is thrown as its HRESULT.
bool LookupResultKeyLess(const LookupResultKey& a, const LookupResultKey& b);
// Whether entry a orders before entry b by content (both read through
// IDictionaryLookupResultEntry_UDEntry).
bool UDEntryContentLess(IUnknown* a, IUnknown* b);

}  // namespace mv
