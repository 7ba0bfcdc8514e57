/*
 * Tests fill a FakeUDFile with GroupData records through Add and give it to a dictionary as its
 * UDFileObject, so look-ups, walks and learning run without a real file. A FakeGroup answers the
 * group contract from its own GroupData, and the simple getters copy one field and return S_OK.
 * Public switches and counters beside the contract methods let a test steer a result and read
 * afterwards what was asked. Groups() opens the stored records themselves, so learning values can
 * be planted or inspected without going through the dictionary.
 */
#pragma once
// An in-memory user-dictionary file for tests: groups sorted by their
// leader text, an inflection index of look-up keys, and counters of the
// calls a test wants to see.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/dictionary/user/ud_file_contract.h"

namespace mv::testing_ud {

struct GroupData {
    long grossPOS = 3;
    long verbSubtype = 0;
    long prepositionType = 0;
    long adjectiveSubtype = 0;
    long preferredPOS = 0;
    // A verb fills the slots as base, past, participle, third person and -ing form; a noun uses
    // slots 0 and 1 for singular and plural. An empty string means the group lacks that form.
    std::array<std::u16string, 5> inflections;
    // Counts and flags share the index of inflections. The {} matters: it zeroes the array, so a
    // new group starts as not yet learned.
    std::array<long, 5> learningCount{};
    std::array<long, 5> learningFlags{};
    std::u16string translation;
    std::u16string pattern;
    std::array<std::u16string, 2> postpositions;
    std::array<std::u16string, 3> semantic{u"automatic", u"automatic", u"automatic"};
    bool valid = true;    // answer of the entry check
    bool corrupt = false; // reading it fails

    // For {"", "walked", "", "walks", ""} the tests expect 1, the first filled slot.
    long LeaderIndex() const;
};

GroupData Noun(const std::u16string& singular, const std::u16string& plural, const std::u16string& translation);
GroupData Verb(long subtype, std::array<std::u16string, 5> forms, const std::u16string& translation);

class FakeGroup final : public UDEntryGroup {
public:
    // The group owns its data and has no link to the file, so a setter changes this copy.
    explicit FakeGroup(GroupData data) : data_(std::move(data)) {}
    GroupData& Data() { return data_; }

    HRESULT Clone(UDEntryGroupRef& copy) override;
    HRESULT IsEqual(UDEntryGroup& other) override;
    // S_FALSE is a success code, so a failed entry check arrives as an answer and not as a thrown
    // error.
    HRESULT IsValid() override { return data_.valid ? S_OK : S_FALSE; }
    HRESULT GrossPOS(long& value) override { return Get(data_.grossPOS, value); }
    HRESULT InflectionCount(long& value) override;
    HRESULT SourceInflection(int index, std::u16string& text) override;
    HRESULT LearningCount(int index, long& value) override;
    HRESULT SetLearningCount(int index, long value) override;
    HRESULT LearningFlags(int index, long& value) override;
    HRESULT SetLearningFlags(int index, long value) override;
    HRESULT Translation(std::u16string& text) override { return Get(data_.translation, text); }
    HRESULT VerbSubtype(long& value) override { return Get(data_.verbSubtype, value); }
    HRESULT PrepositionType(long& value) override { return Get(data_.prepositionType, value); }
    HRESULT AdjectiveSubtype(long& value) override { return Get(data_.adjectiveSubtype, value); }
    HRESULT LeaderInflection(std::u16string& text) override;
    HRESULT LeaderInflectionIndex(long& value) override { return Get(data_.LeaderIndex(), value); }
    HRESULT TranslationInflectionPattern(std::u16string& text) override { return Get(data_.pattern, text); }
    HRESULT Postposition(int index, std::u16string& text) override;
    HRESULT PreferredPOS(long& value) override { return Get(data_.preferredPOS, value); }
    HRESULT SemanticSlot(int index, std::u16string& text) override;
    IUnknown* ComObject() override { return nullptr; }

private:
    // The const reference also accepts the temporary from LeaderIndex(), which is copied before it
    // dies.
    template <class T>
    static HRESULT Get(const T& field, T& out) {
        out = field;
        return S_OK;
    }

    GroupData data_;
};

class FakeUDFile final : public UDFileObject {
public:
    void Add(GroupData group);

    // Counters and switches.
    int inflectionLookups = 0;
    int saves = 0;
    HRESULT saveResult = S_OK;
    bool hasFileInterface = true;
    bool hasTranslationInterface = true;
    // Edits through this reference leave changes_ as it is, so ChangeCount() does not show them.
    std::vector<GroupData>& Groups() { return groups_; }

    HRESULT Entries(UDEntryIteratorRef& iterator) override;
    HRESULT AllEntries(UDEntryBidirectionalIteratorRef& iterator) override;
    HRESULT EntriesFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator) override;
    HRESULT ReplaceEntry(UDEntryGroup& oldGroup, UDEntryGroup& newGroup,
                         UDEntryBidirectionalIteratorRef& iterator) override;
    HRESULT IsModifiable(long& modifiable) override;
    HRESULT FileSize(long& size) override;
    HRESULT NumberOfEntries(long& count) override;
    HRESULT InflectionsFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator,
                            bool& anyLonger) override;
    HRESULT InflectionsStartingWith(const std::u16string& text, UDEntryIteratorRef& iterator,
                                    bool& anyLonger) override;
    HRESULT Save() override;
    unsigned long ChangeCount() override { return changes_; }
    IDispatch* Dispatch() override { return nullptr; }

private:
    struct IndexEntry {
        std::string key;  // upper-cased look-up key
        std::size_t group;
    };
    // Returned by value and not kept as a member, so edits to the groups cannot leave a stale
    // index behind.
    std::vector<IndexEntry> InflectionIndex() const;
    UDEntryBidirectionalIteratorRef LeaderWalk(std::size_t from) const;

    std::vector<GroupData> groups_;  // by upper-cased leader text
    unsigned long changes_ = 0;
};

}  // namespace mv::testing_ud
