#pragma once
// What a user dictionary needs of an open user-dictionary file: its entry
// groups, iterators over them and its look-ups. The user-dictionary files
// implement it over their COM objects; every call answers an HRESULT, as
// those objects do. A call whose interface the object lacks answers
// E_NOINTERFACE.

#include <memory>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/win32/types.h"

namespace mv {

// One user entry with all its inflections (0-4). Getters answer E_FAIL for
// an index out of range.
class UDEntryGroup {
public:
    virtual ~UDEntryGroup() = default;

    // A new, unsaved copy.
    virtual HRESULT Clone(std::shared_ptr<UDEntryGroup>& copy) = 0;
    // S_OK when every stored field is equal, else S_FALSE.
    virtual HRESULT IsEqual(UDEntryGroup& other) = 0;
    // S_OK when the group passes the entry check, S_FALSE when not.
    virtual HRESULT IsValid() = 0;
    virtual HRESULT GrossPOS(long& value) = 0;
    // 5 for a verb, 2 for a noun, 1 for the others.
    virtual HRESULT InflectionCount(long& value) = 0;
    virtual HRESULT SourceInflection(int index, std::u16string& text) = 0;
    virtual HRESULT LearningCount(int index, long& value) = 0;
    virtual HRESULT SetLearningCount(int index, long value) = 0;
    virtual HRESULT LearningFlags(int index, long& value) = 0;
    virtual HRESULT SetLearningFlags(int index, long value) = 0;
    virtual HRESULT Translation(std::u16string& text) = 0;
    virtual HRESULT VerbSubtype(long& value) = 0;
    virtual HRESULT PrepositionType(long& value) = 0;
    virtual HRESULT AdjectiveSubtype(long& value) = 0;
    // The first non-empty source inflection and its index (0 when all are
    // empty).
    virtual HRESULT LeaderInflection(std::u16string& text) = 0;
    virtual HRESULT LeaderInflectionIndex(long& value) = 0;
    // The inflected translation.
    virtual HRESULT TranslationInflectionPattern(std::u16string& text) = 0;
    virtual HRESULT Postposition(int index, std::u16string& text) = 0;
    virtual HRESULT PreferredPOS(long& value) = 0;
    virtual HRESULT SemanticSlot(int index, std::u16string& text) = 0;

    // The COM object of the group with one reference for the caller, or null
    // when the group has none.
    virtual IUnknown* ComObject() = 0;
};

using UDEntryGroupRef = std::shared_ptr<UDEntryGroup>;

// Walks entry groups forward.
class UDEntryIterator {
public:
    virtual ~UDEntryIterator() = default;

    // S_OK with the group (group may be null to ask without reading);
    // DISP_E_BADINDEX past the end; STG_E_DOCFILECORRUPT when the current
    // group cannot be read.
    virtual HRESULT Current(UDEntryGroupRef* group) = 0;
    virtual HRESULT AtEnd(bool& atEnd) = 0;
    virtual HRESULT Next() = 0;
    // S_OK when both stand at the same position of the same index.
    virtual HRESULT IsSame(UDEntryIterator& other) = 0;
};

// Also walks backwards, by numbered positions.
class UDEntryBidirectionalIterator : public UDEntryIterator {
public:
    virtual HRESULT Count(long& count) = 0;
    virtual HRESULT Position(long& position) = 0;
    // DISP_E_BADINDEX beyond Count; Count itself stands past the last group.
    virtual HRESULT MoveTo(long position) = 0;
    // DISP_E_BADINDEX at the first position.
    virtual HRESULT Previous() = 0;
};

using UDEntryIteratorRef = std::shared_ptr<UDEntryIterator>;
using UDEntryBidirectionalIteratorRef = std::shared_ptr<UDEntryBidirectionalIterator>;

// One open user-dictionary file.
class UDFileObject {
public:
    virtual ~UDFileObject() = default;

    // All groups, forward.
    virtual HRESULT Entries(UDEntryIteratorRef& iterator) = 0;
    // All groups from the first, in index order.
    virtual HRESULT AllEntries(UDEntryBidirectionalIteratorRef& iterator) = 0;
    // The groups in index order from the first whose key is not below text.
    virtual HRESULT EntriesFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator) = 0;
    // Puts the new group in the old one's place (the file's entry check and
    // uniqueness rule apply); the iterator stands on the new group.
    virtual HRESULT ReplaceEntry(UDEntryGroup& oldGroup, UDEntryGroup& newGroup,
                                 UDEntryBidirectionalIteratorRef& iterator) = 0;
    virtual HRESULT IsModifiable(long& modifiable) = 0;
    virtual HRESULT FileSize(long& size) = 0;
    // The number of entry groups; 0 when no file is loaded.
    virtual HRESULT NumberOfEntries(long& count) = 0;

    // Look-ups while translating; letter case is ignored. anyLonger: whether
    // the index holds a text longer than text that begins with it.
    // The groups in inflection-index order from the first index text not
    // below text.
    virtual HRESULT InflectionsFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator,
                                    bool& anyLonger) = 0;
    // The groups having an inflection-index text that begins with text.
    virtual HRESULT InflectionsStartingWith(const std::u16string& text, UDEntryIteratorRef& iterator,
                                            bool& anyLonger) = 0;

    // Writes the file back in place.
    virtual HRESULT Save() = 0;
    // A number that changes whenever the file's entries change.
    virtual unsigned long ChangeCount() = 0;
    // The file object's IDispatch with one reference for the caller, or null.
    virtual IDispatch* Dispatch() = 0;
};

using UDFileObjectRef = std::shared_ptr<UDFileObject>;

}  // namespace mv
