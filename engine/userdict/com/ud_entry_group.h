#pragma once
// One user-dictionary entry with all its inflections as a COM object. It
// holds its own copy of the record, so changing it changes no file. Not
// locked: one object is used by one thread at a time.

#include "engine/userdict/ud_entry.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

class COM_UDEntryGroup_EJ final : public atl::DispatchObject<atl::DispatchImpl<IUDEntryGroup>> {
public:
    explicit COM_UDEntryGroup_EJ(UDEntryInOSS_EX record = {}) : record_(std::move(record)) {}

    const UDEntryInOSS_EX& Record() const noexcept { return record_; }

    HRESULT Clone(IUDEntryGroup** clone) override;
    HRESULT IsSame(IDispatch* other) override;
    HRESULT Validate(IDispatch* errorInterface, IDispatch* entryToReport) override;
    HRESULT get_GrossPOS(LONG* grossPOS) override;
    HRESULT put_GrossPOS(LONG grossPOS) override;
    HRESULT get_InflectionCount(LONG* count) override;
    HRESULT InflectionCountForPOS(LONG grossPOS, LONG* count) override;
    HRESULT get_SourceInflection(LONG index, BSTR* text) override;
    HRESULT put_SourceInflection(LONG index, BSTR text) override;
    HRESULT get_LearningCount(LONG index, LONG* count) override;
    HRESULT put_LearningCount(LONG index, LONG count) override;
    HRESULT get_LearningFlags(LONG index, LONG* flags) override;
    HRESULT put_LearningFlags(LONG index, LONG flags) override;
    HRESULT get_Translation(BSTR* text) override;
    HRESULT put_Translation(BSTR text) override;
    HRESULT get_VerbSubtype(LONG* subtype) override;
    HRESULT put_VerbSubtype(LONG subtype) override;
    HRESULT get_PrepositionType(LONG* subtype) override;
    HRESULT put_PrepositionType(LONG subtype) override;
    HRESULT get_AdjectiveSubtype(LONG* subtype) override;
    HRESULT put_AdjectiveSubtype(LONG subtype) override;
    HRESULT get_ReservedText1(BSTR* text) override;
    HRESULT put_ReservedText1(BSTR text) override;
    HRESULT get_ReservedText2(BSTR* text) override;
    HRESULT put_ReservedText2(BSTR text) override;
    HRESULT get_LeaderInflection(BSTR* text) override;
    HRESULT get_LeaderInflectionIndex(LONG* index) override;
    HRESULT get_TranslationInflectionPattern(BSTR* text) override;
    HRESULT put_TranslationInflectionPattern(BSTR text) override;
    HRESULT get_Postposition(LONG index, BSTR* text) override;
    HRESULT put_Postposition(LONG index, BSTR text) override;
    HRESULT get_ReservedAttribute(BSTR name, BSTR* value) override;
    HRESULT put_ReservedAttribute(BSTR name, BSTR value) override;
    HRESULT get_PreferredPOS(LONG* alwaysUse) override;
    HRESULT put_PreferredPOS(LONG alwaysUse) override;
    HRESULT get_SemanticSlot(LONG index, BSTR* text) override;
    HRESULT put_SemanticSlot(LONG index, BSTR text) override;
    HRESULT get_ReservedText3(BSTR* text) override;
    HRESULT put_ReservedText3(BSTR text) override;
    HRESULT get_ReservedText4(BSTR* text) override;
    HRESULT put_ReservedText4(BSTR text) override;

private:
    UDEntryInOSS_EX record_;
};

// The weight of one inflection from its learning count and flag word: a
// stored weight (count / 2048 as a signed 16-bit number) when the flags have
// any of the bits 0x0B, else the count as learning steps (at most 100; a
// negative count is no step).
float LearningWeight(LONG count, LONG flags);

// The record of any entry group, read through its interface; failing getters
// are thrown as their HRESULT. Learning data is stored as weights.
UDEntryInOSS_EX EntryRecordFromUDEntryGroup(IUDEntryGroup* group);

}  // namespace mv
