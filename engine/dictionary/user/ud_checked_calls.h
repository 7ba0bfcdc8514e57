#pragma once
// Checked calls on the user-dictionary file contract: a failing HRESULT is
// thrown as that HRESULT; texts come back narrow (code page 932).

#include <cstdint>
#include <string>

#include "engine/dictionary/user/ud_file_contract.h"

namespace mv {

// Throws the HRESULT when it fails; answers it otherwise.
HRESULT CheckUDCall(HRESULT result);

// The five codes of a group that decide the look-up headword of one
// inflection.
struct UDHeadwordInfo {
    std::int32_t grossPOS = 0;
    std::int32_t inflection = 0;
    std::int32_t verbSubtype = 0;
    std::int32_t prepositionType = 0;
    std::int32_t adjectiveSubtype = 0;
};

class UDEntryGroupPtr {
public:
    explicit UDEntryGroupPtr(UDEntryGroupRef group) : group_(std::move(group)) {}

    const UDEntryGroupRef& Ref() const { return group_; }
    UDEntryGroup& operator*() const { return *group_; }

    UDEntryGroupPtr Clone() const;
    bool IsEqual(const UDEntryGroupPtr& other) const;
    bool IsValid() const;
    long GrossPOS() const;
    long InflectionCount() const;
    std::u16string SourceInflection(int index) const;
    std::string SourceInflectionNarrow(int index) const;
    long LearningCount(int index) const;
    void SetLearningCount(int index, long value) const;
    long LearningFlags(int index) const;
    void SetLearningFlags(int index, long value) const;
    std::u16string Translation() const;
    std::string TranslationNarrow() const;
    long VerbSubtype() const;
    long PrepositionType() const;
    long AdjectiveSubtype() const;
    std::string LeaderInflectionNarrow() const;
    long LeaderInflectionIndex() const;
    std::string TranslationInflectionPatternNarrow() const;
    std::string PostpositionNarrow(int index) const;
    long PreferredPOS() const;
    std::string SemanticSlotNarrow(int index) const;

    UDHeadwordInfo HeadwordInfo(int inflection) const;

private:
    UDEntryGroupRef group_;
};

// The end test shared by every walk: asks for the current item without
// reading it. DISP_E_BADINDEX and success codes other than S_OK are the end;
// a group that cannot be read is not (it throws only when read).
bool UDIteratorIsAtEnd(UDEntryIterator& iterator);
// The current group; every failure, DISP_E_BADINDEX included, is thrown.
UDEntryGroupPtr UDIteratorCurrent(UDEntryIterator& iterator);

// The open file, shared by a user dictionary, its entries, iterators and
// interfaces; every copy holds the file.
class UDFileInterfaces {
public:
    UDFileInterfaces() = default;
    explicit UDFileInterfaces(UDFileObjectRef file) : file_(std::move(file)) {}

    const UDFileObjectRef& File() const { return file_; }

    UDEntryIteratorRef Entries() const;
    UDEntryBidirectionalIteratorRef AllEntries() const;
    UDEntryBidirectionalIteratorRef EntriesFrom(const std::string& text) const;
    UDEntryBidirectionalIteratorRef ReplaceEntry(const UDEntryGroupPtr& oldGroup, const UDEntryGroupPtr& newGroup) const;
    bool IsModifiable() const;
    long FileSize() const;
    long NumberOfEntries() const;
    UDEntryBidirectionalIteratorRef InflectionsFrom(const std::string& text, bool& anyLonger) const;
    UDEntryIteratorRef InflectionsStartingWith(const std::string& text, bool& anyLonger) const;
    void Save() const;
    unsigned long ChangeCount() const;

private:
    UDFileObjectRef file_;
};

}  // namespace mv
