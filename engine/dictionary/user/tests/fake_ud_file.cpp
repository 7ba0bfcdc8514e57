/*
 * Keeps a user-dictionary file in memory so the dictionary layer can be tested without COM. Groups
 * stay in a vector ordered by the upper-cased leader inflection as they are added, and a change
 * counter rises with each Add and ReplaceEntry. Lookups copy the groups they need into a snapshot
 * and return a FakeWalk over it, stamped with the counter, so a walk keeps working while the file
 * changes. Lookups by inflection go through an index rebuilt on each call. Public switches let a
 * test take interfaces away or choose the result of Save.
 */
#include "engine/dictionary/user/tests/fake_ud_file.h"

#include <algorithm>

#include "engine/base/narrow_string_utils.h"
#include "engine/base/string_conversions.h"
#include "engine/dictionary/trailing_words.h"
#include "platform/win32/errors.h"

namespace mv::testing_ud {

namespace {

// Makes the key form used for ordering and lookup, so "Zorblax" and "zorblax" both become
// "ZORBLAX". Stored text and query text must both pass through here or they would not meet.
std::string UpperNarrow(const std::u16string& text) {
    std::string narrow = WideToNarrowString(text.c_str());
    MakeUpperNarrow(narrow, 0);
    return narrow;
}

// Checked before an index is cast to size_t, where a negative one would become huge.
bool InRange(int index, int size) { return index >= 0 && index < size; }

// A walk over a snapshot of groups; two walks are the same when they walk
// the same index of the same file state at the same position.
class FakeWalk final : public UDEntryBidirectionalIterator {
public:
    // The index tells the kinds of walk apart for IsSame: 0 is the leader order, 1 comes from
    // InflectionsFrom and 2 from InflectionsStartingWith.
    FakeWalk(std::shared_ptr<const std::vector<GroupData>> items, int index, unsigned long version, long position)
        : items_(std::move(items)), index_(index), version_(version), position_(position) {}

    HRESULT Current(UDEntryGroupRef* group) override {
        // Position Size() is the valid end position, where there is nothing to read.
        if (position_ >= Size()) return DISP_E_BADINDEX;
        const GroupData& data = (*items_)[static_cast<std::size_t>(position_)];
        // Tested before the null check, so a caller that just probes the position with a null
        // group gets the error as well. Next does not look at the flag, so a walk can step over
        // such a group.
        if (data.corrupt) return STG_E_DOCFILECORRUPT;
        if (group) *group = std::make_shared<FakeGroup>(data);
        return S_OK;
    }
    HRESULT AtEnd(bool& atEnd) override {
        atEnd = position_ >= Size();
        return S_OK;
    }
    HRESULT Next() override {
        if (position_ >= Size()) return DISP_E_BADINDEX;
        ++position_;
        return S_OK;
    }
    HRESULT IsSame(UDEntryIterator& other) override {
        auto* walk = dynamic_cast<FakeWalk*>(&other);
        // The version is the change count at creation, so walks made before and after an edit
        // differ even at the same position.
        return walk && walk->index_ == index_ && walk->version_ == version_ && walk->position_ == position_ ? S_OK
                                                                                                           : S_FALSE;
    }
    HRESULT Count(long& count) override {
        count = Size();
        return S_OK;
    }
    HRESULT Position(long& position) override {
        position = position_;
        return S_OK;
    }
    HRESULT MoveTo(long position) override {
        // The end itself is allowed: with three items 0 to 3 are accepted and 4 is refused.
        if (position < 0 || position > Size()) return DISP_E_BADINDEX;
        position_ = position;
        return S_OK;
    }
    HRESULT Previous() override {
        // From the end position this steps back onto the last item; at 0 the position stays put.
        if (position_ == 0) return DISP_E_BADINDEX;
        --position_;
        return S_OK;
    }

private:
    long Size() const { return static_cast<long>(items_->size()); }

    std::shared_ptr<const std::vector<GroupData>> items_;
    int index_;
    unsigned long version_;
    long position_;
};

// Equal for the file: everything but always-use and learning data.
bool SameEntryForFile(const GroupData& a, const GroupData& b) {
    return a.grossPOS == b.grossPOS && a.verbSubtype == b.verbSubtype && a.prepositionType == b.prepositionType &&
           a.adjectiveSubtype == b.adjectiveSubtype && a.inflections == b.inflections &&
           a.translation == b.translation && a.pattern == b.pattern && a.postpositions == b.postpositions &&
           a.semantic == b.semantic;
}

}  // namespace

// Finds the first filled form: with an empty form 0 and "went" in form 1 the answer is 1. When all
// five are empty it is 0, which remains a valid index and yields empty text.
long GroupData::LeaderIndex() const {
    for (long i = 0; i < 5; ++i)
        if (!inflections[static_cast<std::size_t>(i)].empty()) return i;
    return 0;
}

// Fills the two noun forms; the fields not named here keep their defaults.
GroupData Noun(const std::u16string& singular, const std::u16string& plural, const std::u16string& translation) {
    GroupData group;
    group.grossPOS = 3;
    group.inflections[0] = singular;
    group.inflections[1] = plural;
    group.translation = translation;
    return group;
}

GroupData Verb(long subtype, std::array<std::u16string, 5> forms, const std::u16string& translation) {
    GroupData group;
    group.grossPOS = 4;
    group.verbSubtype = subtype;
    group.inflections = std::move(forms);
    group.translation = translation;
    return group;
}

// ---- groups ----

HRESULT FakeGroup::Clone(UDEntryGroupRef& copy) {
    copy = std::make_shared<FakeGroup>(data_);
    return S_OK;
}

HRESULT FakeGroup::IsEqual(UDEntryGroup& other) {
    auto* fake = dynamic_cast<FakeGroup*>(&other);
    if (fake == nullptr) return S_FALSE;
    const GroupData& o = fake->data_;
    // Stricter than the match used by the file: preferred POS and learning data must agree too, so
    // a group differs from its earlier clone once a learning count changes.
    return SameEntryForFile(data_, o) && data_.preferredPOS == o.preferredPOS &&
                   data_.learningCount == o.learningCount && data_.learningFlags == o.learningFlags
               ? S_OK
               : S_FALSE;
}

HRESULT FakeGroup::InflectionCount(long& value) {
    // Five forms for a verb, two for a noun and one for other parts of speech. The indexed
    // accessors still accept 0 to 4 for all of them, since the array has a fixed size.
    value = data_.grossPOS == 4 ? 5 : data_.grossPOS == 3 ? 2 : 1;
    return S_OK;
}

HRESULT FakeGroup::SourceInflection(int index, std::u16string& text) {
    if (!InRange(index, 5)) return E_FAIL;
    text = data_.inflections[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT FakeGroup::LearningCount(int index, long& value) {
    if (!InRange(index, 5)) return E_FAIL;
    value = data_.learningCount[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT FakeGroup::SetLearningCount(int index, long value) {
    if (!InRange(index, 5)) return E_FAIL;
    // Changes this group's own data; the file sees it once the group is passed to ReplaceEntry.
    data_.learningCount[static_cast<std::size_t>(index)] = value;
    return S_OK;
}

HRESULT FakeGroup::LearningFlags(int index, long& value) {
    if (!InRange(index, 5)) return E_FAIL;
    value = data_.learningFlags[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT FakeGroup::SetLearningFlags(int index, long value) {
    if (!InRange(index, 5)) return E_FAIL;
    data_.learningFlags[static_cast<std::size_t>(index)] = value;
    return S_OK;
}

HRESULT FakeGroup::LeaderInflection(std::u16string& text) {
    // Uses LeaderIndex, so it agrees with the key that orders the file.
    text = data_.inflections[static_cast<std::size_t>(data_.LeaderIndex())];
    return S_OK;
}

HRESULT FakeGroup::Postposition(int index, std::u16string& text) {
    if (!InRange(index, 2)) return E_FAIL;
    text = data_.postpositions[static_cast<std::size_t>(index)];
    return S_OK;
}

HRESULT FakeGroup::SemanticSlot(int index, std::u16string& text) {
    if (!InRange(index, 3)) return E_FAIL;
    text = data_.semantic[static_cast<std::size_t>(index)];
    return S_OK;
}

// ---- the file ----

void FakeUDFile::Add(GroupData group) {
    // The key must be taken before the group is moved into the vector below.
    const std::string key = UpperNarrow(group.inflections[static_cast<std::size_t>(group.LeaderIndex())]);
    // Stops at the first key that is strictly greater, so groups with equal keys keep the order
    // they were added in. "bat" goes between "apple" and "cat".
    auto at = std::find_if(groups_.begin(), groups_.end(), [&](const GroupData& g) {
        return UpperNarrow(g.inflections[static_cast<std::size_t>(g.LeaderIndex())]) > key;
    });
    groups_.insert(at, std::move(group));
    ++changes_;
}

// Copies all groups, so later edits do not reach the walk. Starting at groups_.size() is allowed
// and gives a walk already at its end.
UDEntryBidirectionalIteratorRef FakeUDFile::LeaderWalk(std::size_t from) const {
    return std::make_shared<FakeWalk>(std::make_shared<const std::vector<GroupData>>(groups_), 0, changes_,
                                      static_cast<long>(from));
}

// Makes one entry for each filled inflection, pairing its key with the position of its group in
// groups_. The positions hold only until the next Add, which is why the index is built anew for
// each lookup.
std::vector<FakeUDFile::IndexEntry> FakeUDFile::InflectionIndex() const {
    std::vector<IndexEntry> index;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const GroupData& group = groups_[g];
        for (const std::u16string& inflection : group.inflections) {
            if (inflection.empty()) continue;
            // Trailing particles are cut after upper-casing: with verb subtype 3, "gave up" is
            // indexed as "GAVE".
            const std::string key = DropTrailingWords(UpperNarrow(inflection), static_cast<int>(group.grossPOS),
                                                      static_cast<int>(group.adjectiveSubtype),
                                                      static_cast<int>(group.verbSubtype));
            index.push_back({key, g});
        }
    }
    // Stable, so equal keys stay in file order, and forms of one group stay in inflection order.
    std::stable_sort(index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
    return index;
}

HRESULT FakeUDFile::Entries(UDEntryIteratorRef& iterator) {
    // Clearing the switch makes the object behave as one without the file interface; the other
    // methods of that interface test it the same way.
    if (!hasFileInterface) return E_NOINTERFACE;
    iterator = LeaderWalk(0);
    return S_OK;
}

HRESULT FakeUDFile::AllEntries(UDEntryBidirectionalIteratorRef& iterator) {
    if (!hasFileInterface) return E_NOINTERFACE;
    iterator = LeaderWalk(0);
    return S_OK;
}

HRESULT FakeUDFile::EntriesFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator) {
    if (!hasFileInterface) return E_NOINTERFACE;
    const std::string key = UpperNarrow(text);
    std::size_t from = 0;
    // Moves to the first leader not below the text. Leaders keep their particles here, unlike in
    // the inflection index, so "give" stops at "GIVE UP". When no leader qualifies, the walk
    // starts at the end.
    while (from < groups_.size() &&
           UpperNarrow(groups_[from].inflections[static_cast<std::size_t>(groups_[from].LeaderIndex())]) < key)
        ++from;
    iterator = LeaderWalk(from);
    return S_OK;
}

HRESULT FakeUDFile::ReplaceEntry(UDEntryGroup& oldGroup, UDEntryGroup& newGroup,
                                 UDEntryBidirectionalIteratorRef& iterator) {
    if (!hasFileInterface) return E_NOINTERFACE;
    auto* oldFake = dynamic_cast<FakeGroup*>(&oldGroup);
    auto* newFake = dynamic_cast<FakeGroup*>(&newGroup);
    if (!oldFake || !newFake) return E_POINTER;
    // The group passed in is a copy, so the entry is found by content; the first match is taken.
    auto at = std::find_if(groups_.begin(), groups_.end(),
                           [&](const GroupData& g) { return SameEntryForFile(g, oldFake->Data()); });
    if (at == groups_.end()) return E_INVALIDARG;
    *at = newFake->Data();
    // Raised before the walk is made, so that the walk carries the new version.
    ++changes_;
    iterator = LeaderWalk(static_cast<std::size_t>(at - groups_.begin()));
    return S_OK;
}

HRESULT FakeUDFile::IsModifiable(long& modifiable) {
    if (!hasFileInterface) return E_NOINTERFACE;
    modifiable = 1;
    return S_OK;
}

HRESULT FakeUDFile::FileSize(long& size) {
    if (!hasFileInterface) return E_NOINTERFACE;
    // Grows with the number of groups: three give 192 + 3 * 64 = 384.
    size = 192 + 64 * static_cast<long>(groups_.size());
    return S_OK;
}

HRESULT FakeUDFile::NumberOfEntries(long& count) {
    if (!hasFileInterface) return E_NOINTERFACE;
    count = static_cast<long>(groups_.size());
    return S_OK;
}

// Lists what follows the text in index order, not just words that begin with it. A group comes up
// once for each of its keys that qualifies, so it can repeat.
HRESULT FakeUDFile::InflectionsFrom(const std::u16string& text, UDEntryBidirectionalIteratorRef& iterator,
                                    bool& anyLonger) {
    if (!hasTranslationInterface) return E_NOINTERFACE;
    const std::string key = UpperNarrow(text);
    auto items = std::make_shared<std::vector<GroupData>>();
    anyLonger = false;
    for (const IndexEntry& entry : InflectionIndex()) {
        if (entry.key < key) continue;
        items->push_back(groups_[entry.group]);
        // Set when a key continues the text: "GIVE" for the query "giv", but not for "give"
        // itself.
        if (entry.key.size() > key.size() && entry.key.compare(0, key.size(), key) == 0) anyLonger = true;
    }
    iterator = std::make_shared<FakeWalk>(std::move(items), 1, changes_, 0);
    return S_OK;
}

HRESULT FakeUDFile::InflectionsStartingWith(const std::u16string& text, UDEntryIteratorRef& iterator,
                                            bool& anyLonger) {
    if (!hasTranslationInterface) return E_NOINTERFACE;
    // Counted after the interface check, so refused calls do not show; a test can use it to see
    // how often the dictionary really asks.
    ++inflectionLookups;
    const std::string key = UpperNarrow(text);
    auto items = std::make_shared<std::vector<GroupData>>();
    // Marks groups already in the result, since several inflections of one group can share the
    // prefix and the group should come up once.
    std::vector<bool> listed(groups_.size(), false);
    anyLonger = false;
    for (const IndexEntry& entry : InflectionIndex()) {
        // A key shorter than the text compares unequal, and an empty text matches every key.
        if (entry.key.compare(0, key.size(), key) != 0) continue;
        // Must come before the duplicate test. For "blorf", a group with "blorf" and "blorfed" is
        // listed at its first key, and its second key still has to report a longer word.
        if (entry.key.size() > key.size()) anyLonger = true;
        if (listed[entry.group]) continue;
        listed[entry.group] = true;
        items->push_back(groups_[entry.group]);
    }
    iterator = std::make_shared<FakeWalk>(std::move(items), 2, changes_, 0);
    return S_OK;
}

HRESULT FakeUDFile::Save() {
    // Counts the attempt even when saveResult is a failure, so tests can check both that saving
    // was tried and how its error is handled.
    ++saves;
    return saveResult;
}

}  // namespace mv::testing_ud
