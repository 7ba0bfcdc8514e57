#include "engine/browsing/dictionary_browsing_single_entry.h"

#include <new>

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/browsing_names.h"
#include "engine/browsing/browsing_pos_names.h"
#include "engine/userdict/semantic_labels.h"
#include "platform/com/bstr.h"

namespace mv {

namespace {

HRESULT ReturnUnknown(BSTR* out) { return ReturnText(kUnknownName, out); }

BrowsingPOS POSOf(const FinePOS_EX& finePOS) {
    GrammarCodeFields codes;
    finePOS.GrammarCodes(codes);
    return BrowsingPOSNames(POSCodeName(finePOS), codes[0], codes[1]);
}

}  // namespace

DictionaryBrowsingSingleEntry::DictionaryBrowsingSingleEntry(LookupResultContext context,
                                                             std::uint16_t dictionaryNumber, FinePOS_EX finePOS,
                                                             Paraphrase_EX paraphrase)
    : context_(std::move(context)),
      finePOS_(std::move(finePOS)),
      paraphrase_(std::move(paraphrase)),
      dictionaryNumber_(dictionaryNumber) {}

HRESULT DictionaryBrowsingSingleEntry::get_dictionaryName(BSTR* name) {
    if (!name) return E_POINTER;
    return EntryProperty([&]() -> HRESULT {
        std::u16string text;
        if (context_) {
            std::vector<std::string> names;
            std::vector<std::uint32_t> numbers;
            context_->GetDictionaryNames(names, numbers);
            for (std::size_t i = 0; i < numbers.size() && i < names.size(); ++i) {
                if (numbers[i] == dictionaryNumber_) {
                    text = NarrowStringToWideString(names[i]);
                    break;
                }
            }
        }
        return ReturnText(text, name);
    });
}

HRESULT DictionaryBrowsingSingleEntry::get_SourcePartOfSpeech(BSTR* pos) {
    if (!pos) return E_POINTER;
    return EntryProperty([&]() -> HRESULT { return ReturnText(BrowsingPOSName(POSCodeName(finePOS_)), pos); });
}

HRESULT DictionaryBrowsingSingleEntry::get_SourceSubPartOfSpeech(BSTR* subPos) {
    if (!subPos) return E_POINTER;
    return EntryProperty([&]() -> HRESULT { return ReturnText(POSOf(finePOS_).subPOS, subPos); });
}

HRESULT DictionaryBrowsingSingleEntry::get_SourceInflection(BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingSingleEntry::get_SourceInflectionPattern(BSTR* pattern) { return ReturnUnknown(pattern); }
HRESULT DictionaryBrowsingSingleEntry::get_SourceGender(BSTR* gender) { return ReturnUnknown(gender); }
HRESULT DictionaryBrowsingSingleEntry::get_SourceDialect(BSTR* dialect) { return ReturnUnknown(dialect); }

HRESULT DictionaryBrowsingSingleEntry::get_TranslationPartOfSpeech(BSTR* pos) {
    return DictionaryBrowsingSingleEntry::get_SourcePartOfSpeech(pos);
}

HRESULT DictionaryBrowsingSingleEntry::get_TranslationSubPartOfSpeech(BSTR* subPos) {
    return DictionaryBrowsingSingleEntry::get_SourceSubPartOfSpeech(subPos);
}

HRESULT DictionaryBrowsingSingleEntry::get_TranslationInflection(BSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingSingleEntry::get_TranslationInflectionPattern(BSTR*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingSingleEntry::get_TranslationGender(BSTR* gender) { return ReturnUnknown(gender); }
HRESULT DictionaryBrowsingSingleEntry::get_TranslationDialect(BSTR* dialect) { return ReturnUnknown(dialect); }

std::vector<std::u16string> DictionaryBrowsingSingleEntry::SlotLabels(std::u16string_view slotName) const {
    int slot = -1;
    if (slotName == u"1") slot = 0;
    if (slotName == u"2") slot = 1;
    if (slotName == u"3") slot = 2;
    if (slot < 0) return {};
    SemanticSlot records[3];
    paraphrase_.SemanticSlots(records);
    // A slot counts only when every slot before it holds something.
    for (int earlier = 0; earlier < slot; ++earlier) {
        if (records[earlier].IsEmpty()) return {};
    }
    std::vector<std::int16_t> codes;
    for (int i = 0; i < SemanticSlot::kAtomCount && records[slot].atoms[i] != 0; ++i) {
        codes.push_back(records[slot].atoms[i]);
    }
    return SemanticCodesToLabels(codes);
}

HRESULT DictionaryBrowsingSingleEntry::get_SemanticSlot(BSTR slotName, VARIANT* atoms) {
    if (!atoms) return E_POINTER;
    return EntryProperty([&]() -> HRESULT { return ReturnTextArray(SlotLabels(BstrView(slotName)), atoms); });
}

HRESULT DictionaryBrowsingSingleEntry::get_MiscelaneousAttribute(BSTR, BSTR* value) { return ReturnText(u"", value); }

HRESULT DictionaryBrowsingSingleEntry::get_DefaultLearningCount(BSTR, FLOAT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingSingleEntry::get_LearningCount(BSTR, FLOAT*) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingSingleEntry::put_LearningCount(BSTR, FLOAT) { return E_NOTIMPL; }
HRESULT DictionaryBrowsingSingleEntry::ResetLearningCount(BSTR) { return E_NOTIMPL; }

}  // namespace mv
