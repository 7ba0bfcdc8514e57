#pragma once
// The editable form of one user-dictionary entry that browsing hands to
// clients: it stores what is written into it under browsing names and checks
// nothing (checks happen when it is turned into an entry record). Not tied to
// any file; not locked: one client uses it at a time.

#include <map>
#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"

namespace mv {

class UDStandaloneEntry final
    : public atl::DispatchObject<atl::DispatchImpl<IDictionaryLookupResultEntry_UDEntry_EJ>,
                                 atl::DispatchImpl<IDictionaryLookupResultEntry_LearningData>> {
public:
    // A new entry with its defaults; with a source (an entry object or an
    // entry group), filled from it. Throws E_FAIL for a source of neither
    // kind and the failing HRESULT of a read.
    static ComPtr<IDispatch> Create(IUnknown* source = nullptr);

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // IDictionaryLookupResultEntry_UDEntry
    HRESULT Clone(IDispatch** clone) override;
    HRESULT get_SourcePartOfSpeech(BSTR* pos) override;
    HRESULT put_SourcePartOfSpeech(BSTR pos) override;
    HRESULT get_SourceSubPartOfSpeech(BSTR* subPos) override;
    HRESULT put_SourceSubPartOfSpeech(BSTR subPos) override;
    HRESULT get_SourceInflection(BSTR inflectionName, BSTR* text) override;
    HRESULT put_SourceInflection(BSTR inflectionName, BSTR text) override;
    HRESULT get_SourceInflectionPattern(BSTR* pattern) override;
    HRESULT put_SourceInflectionPattern(BSTR pattern) override;
    HRESULT get_SourceGender(BSTR* gender) override;
    HRESULT put_SourceGender(BSTR gender) override;
    HRESULT get_SourceDialect(BSTR* dialect) override;
    HRESULT put_SourceDialect(BSTR dialect) override;
    HRESULT get_TranslationPartOfSpeech(BSTR* pos) override;
    HRESULT put_TranslationPartOfSpeech(BSTR pos) override;
    HRESULT get_TranslationSubPartOfSpeech(BSTR* subPos) override;
    HRESULT put_TranslationSubPartOfSpeech(BSTR subPos) override;
    HRESULT get_TranslationInflection(BSTR inflectionName, BSTR* text) override;
    HRESULT put_TranslationInflection(BSTR inflectionName, BSTR text) override;
    HRESULT get_TranslationInflectionPattern(BSTR* pattern) override;
    HRESULT put_TranslationInflectionPattern(BSTR pattern) override;
    HRESULT get_TranslationGender(BSTR* gender) override;
    HRESULT put_TranslationGender(BSTR gender) override;
    HRESULT get_TranslationDialect(BSTR* dialect) override;
    HRESULT put_TranslationDialect(BSTR dialect) override;
    HRESULT get_SemanticSlot(BSTR slotName, VARIANT* atoms) override;
    HRESULT put_SemanticSlot(BSTR slotName, VARIANT atoms) override;
    HRESULT get_MiscelaneousAttribute(BSTR attributeName, BSTR* value) override;
    HRESULT put_MiscelaneousAttribute(BSTR attributeName, BSTR value) override;
    HRESULT get_PreferredPOS(LONG* preferred) override;
    HRESULT put_PreferredPOS(LONG preferred) override;
    // IDictionaryLookupResultEntry_UDEntry_EJ
    HRESULT get_Postposition(LONG index, BSTR* text) override;
    HRESULT put_Postposition(LONG index, BSTR text) override;
    // IDictionaryLookupResultEntry_LearningData
    HRESULT get_DefaultLearningCount(BSTR inflectionName, FLOAT* count) override;
    HRESULT get_LearningCount(BSTR inflectionName, FLOAT* count) override;
    HRESULT put_LearningCount(BSTR inflectionName, FLOAT count) override;
    HRESULT ResetLearningCount(BSTR inflectionName) override;

private:
    std::u16string sourcePOS_;
    std::u16string sourceSubPOS_{u"Unknown"};
    std::u16string sourcePattern_{u"Unknown"};
    std::map<std::u16string, std::u16string> sourceInflections_;
    std::u16string translationPOS_{u"Unknown"};
    std::u16string translationSubPOS_;
    std::u16string translationPattern_{u"Unknown"};
    std::map<std::u16string, std::u16string> translationInflections_;
    std::map<std::u16string, std::vector<std::u16string>> semanticSlots_;
    bool preferredPOS_ = false;
    std::u16string postpositions_[2];
    std::map<std::u16string, float> learningCounts_;
};

// Fills an existing entry object from a user-dictionary entry group, field by
// field through the entry's puts; a failing put ends the copy with its
// HRESULT (fields put before stay). E_INVALIDARG for a missing entry
// interface, a null group or an unknown gross part of speech.
void CopyUDEntryGroupToUDEntry(IUnknown* entry, IUDEntryGroup* group);

}  // namespace mv
