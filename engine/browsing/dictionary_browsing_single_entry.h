#pragma once
// One hit of a dictionary look-up as clients see it: a reading of a headword
// with one of its translations, read-only, named in the browsing vocabulary.
// Every property is computed anew from the dictionary entry; the object
// itself never changes, so it takes no lock.

#include <vector>

#include "engine/browsing/lookup_result_context.h"
#include "engine/dictionary/dictionary_ex.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"

namespace mv {

class DictionaryBrowsingSingleEntry
    : public atl::DispatchObject<atl::DispatchImpl<IDictionaryLookupResultEntry>,
                                 atl::DispatchImpl<IDictionaryLookupResultEntry_LearningData>> {
public:
    DictionaryBrowsingSingleEntry(LookupResultContext context, std::uint16_t dictionaryNumber, FinePOS_EX finePOS,
                                  Paraphrase_EX paraphrase);

    // IDictionaryLookupResultEntry
    HRESULT get_dictionaryName(BSTR* name) override;
    HRESULT get_SourcePartOfSpeech(BSTR* pos) override;
    HRESULT get_SourceSubPartOfSpeech(BSTR* subPos) override;
    HRESULT get_SourceInflection(BSTR inflection, VARIANT* texts) override;
    HRESULT get_SourceInflectionPattern(BSTR* pattern) override;
    HRESULT get_SourceGender(BSTR* gender) override;
    HRESULT get_SourceDialect(BSTR* dialect) override;
    HRESULT get_TranslationPartOfSpeech(BSTR* pos) override;
    HRESULT get_TranslationSubPartOfSpeech(BSTR* subPos) override;
    HRESULT get_TranslationInflection(BSTR inflection, VARIANT* texts) override;
    HRESULT get_TranslationInflectionPattern(BSTR* pattern) override;
    HRESULT get_TranslationGender(BSTR* gender) override;
    HRESULT get_TranslationDialect(BSTR* dialect) override;
    HRESULT get_SemanticSlot(BSTR slotName, VARIANT* atoms) override;
    HRESULT get_MiscelaneousAttribute(BSTR attributeName, BSTR* value) override;
    // IDictionaryLookupResultEntry_LearningData
    HRESULT get_DefaultLearningCount(BSTR inflectionName, FLOAT* count) override;
    HRESULT get_LearningCount(BSTR inflectionName, FLOAT* count) override;
    HRESULT put_LearningCount(BSTR inflectionName, FLOAT count) override;
    HRESULT ResetLearningCount(BSTR inflectionName) override;

    const FinePOS_EX& FinePOS() const { return finePOS_; }
    const Paraphrase_EX& Paraphrase() const { return paraphrase_; }
    std::uint16_t DictionaryNumber() const { return dictionaryNumber_; }

protected:
    ~DictionaryBrowsingSingleEntry() override = default;

    // The labels of a semantic slot "1", "2" or "3" (none for other names and
    // for a slot after an empty one).
    std::vector<std::u16string> SlotLabels(std::u16string_view slotName) const;

private:
    // The inflected form a learning count of that inflection belongs to.
    FinePOS_EX FinePOSForInflection(std::u16string_view inflection) const;
    // The linear value of the default count.
    long double DefaultLinear(std::u16string_view inflection) const;
    static Dictionary_EX::LearningInterface* LearningOf(const FinePOS_EX& finePOS);
    // Tells the managers that list this result's dictionary.
    void NotifyChanged();

    LookupResultContext context_;
    FinePOS_EX finePOS_;
    Paraphrase_EX paraphrase_;
    std::uint16_t dictionaryNumber_;
};

// Runs the body of a result entry's property: no exception leaves it; memory
// exhaustion gives E_OUTOFMEMORY, any other failure E_FAIL.
template <class Body>
HRESULT EntryProperty(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (HRESULT failure) {
        return failure == E_OUTOFMEMORY ? E_OUTOFMEMORY : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace mv
