/*
 * Tells COM clients which languages, part-of-speech names, inflection names and semantic names the
 * browsing entries can use. The answers come from fixed texts and from the engine's name lists,
 * and the methods here keep no state between calls. The list getters hand a small function to
 * ReturnList, which checks the output and packs the names into a VARIANT array.
 */
#include "engine/browsing/dictionary_browsing_schema.h"

#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/server/com_entry_point.h"
#include "engine/userdict/semantic_labels.h"

namespace mv {

namespace {

template <class List>
HRESULT ReturnList(List&& list, VARIANT* out) {
    // The list comes as a function, not as a finished vector, so that it is built inside the entry
    // point, where an exception can be handled, and not at all when the output is null.
    if (!out) return E_POINTER;
    return MappingEntryPoint([&]() -> HRESULT { return ReturnTextArray(list(), out); });
}

}  // namespace

ComPtr<IDispatch> DictionaryBrowsingSchema::Create() {
    ComPtr<DictionaryBrowsingSchema> schema = MakeComObject<DictionaryBrowsingSchema>();
    return ComPtr<IDispatch>(static_cast<DefaultDispatch*>(schema.Get()));
}

HRESULT DictionaryBrowsingSchema::get_SourceLanguage(BSTR* language) { return ReturnText(u"English", language); }
HRESULT DictionaryBrowsingSchema::get_TranslationLanguage(BSTR* language) { return ReturnText(u"Japanese", language); }

HRESULT DictionaryBrowsingSchema::get_SourcePOSVector(VARIANT* posNames) {
    return ReturnList([] { return BrowsingPOSNameList(); }, posNames);
}

HRESULT DictionaryBrowsingSchema::get_SourceInflectionNames(BSTR srcPosName, VARIANT* inflectionNames) {
    return ReturnList([&] { return SourceInflectionNameList(BstrView(srcPosName)); }, inflectionNames);
}

// Ignores the inflection name, so each source inflection is reported as shown; the translation
// side below decides by name.
HRESULT DictionaryBrowsingSchema::get_SourceInflectionNamePreferredShown(BSTR, LONG* shown) {
    if (!shown) return E_POINTER;
    *shown = 1;
    return S_OK;
}

HRESULT DictionaryBrowsingSchema::get_TranslationPOSVector(VARIANT* posNames) {
    // The same list as for the source side, so one set of names serves both.
    return ReturnList([] { return BrowsingPOSNameList(); }, posNames);
}

HRESULT DictionaryBrowsingSchema::get_TranslationInflectionNames(BSTR transPosName, VARIANT* inflectionNames) {
    return ReturnList([&] { return TranslationInflectionNameList(BstrView(transPosName)); }, inflectionNames);
}

HRESULT DictionaryBrowsingSchema::get_TranslationInflectionNamePreferredShown(BSTR inflectionName, LONG* shown) {
    if (!shown) return E_POINTER;
    *shown = TranslationInflectionNamePreferredShown(BstrView(inflectionName)) ? 1 : 0;
    return S_OK;
}

HRESULT DictionaryBrowsingSchema::get_SemanticSlotNames(BSTR srcPosName, VARIANT* slotNames) {
    return ReturnList([&] { return SemanticSlotNameList(BstrView(srcPosName)); }, slotNames);
}

HRESULT DictionaryBrowsingSchema::get_SemanticAtomNames(VARIANT* atomNames) {
    return ReturnList(
        [] {
            std::vector<std::u16string> names;
            const int count = SemanticAtomCount();
            names.reserve(static_cast<std::size_t>(count));
            // Names are added in atom number order, so the index in the returned array is the
            // atom's number. A count of zero gives an empty list.
            for (int n = 0; n < count; ++n) names.push_back(SemanticAtomName(n));
            return names;
        },
        atomNames);
}

}  // namespace mv
