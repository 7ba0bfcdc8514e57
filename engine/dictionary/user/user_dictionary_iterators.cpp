/*
 * Walks a user dictionary's groups and turns each position, a group plus an inflection number k_,
 * into an entry when Current asks for it. Lookup and LookupByPrefix open a walk over candidate
 * groups, and their iterators filter it in Scan, which leaves k_ on the next match or marks the
 * end. The two-way iterators keep no end flag but ask the underlying walk. Browsing goes by group
 * leaders, and its positions are those of the underlying walk. Lookup also keeps between calls,
 * under lookupLock_, the last text that nothing longer began with.
 */
#include "engine/dictionary/user/user_dictionary_iterators.h"

#include <typeinfo>

#include "engine/base/narrow_string_utils.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// Inflection numbers run from 0 to 4. At 5 a forward scan goes on to the next group, and a
// backward step starts counting down from it.
constexpr int kPastLastInflection = 5;

// Takes its text by value, so the caller's string keeps its case. Both sides of a comparison must
// go through here.
std::string Upper(std::string text) {
    MakeUpperNarrow(text, 0);
    return text;
}

// Whether the walk cannot step back: steps back and, when it could, forward
// again.
bool CannotStepBack(UDEntryBidirectionalIterator& iterator) {
    // The walk really moves for a moment, even when a const AtStart asks, so the step forward must
    // follow each successful step back.
    const HRESULT result = iterator.Previous();
    if (result == S_OK) {
        CheckUDCall(iterator.Next());
        return false;
    }
    if (result == DISP_E_BADINDEX) return true;
    CheckUDCall(result);
    return false;
}

// A walk of its own standing where this one stands, so that copies never
// move each other.
UDEntryBidirectionalIteratorRef CopyOfWalk(const UDFileInterfaces& files, UDEntryBidirectionalIterator& iterator) {
    // The position is the one thing carried over. It must count groups as AllEntries does, also
    // for a walk that Find opened with EntriesFrom.
    long position = 0;
    CheckUDCall(iterator.Position(position));
    UDEntryBidirectionalIteratorRef copy = files.AllEntries();
    CheckUDCall(copy->MoveTo(position));
    return copy;
}

}  // namespace

// ---- look-up ----

ForwardIterator<Entry_EX> DictionaryRep_EX_50UserDict::Lookup(const char* text, unsigned length,
                                                              MaybeAnyLongerCallback* callback) {
    // Guards the three fields that remember the last text with nothing longer. The lock is held to
    // the end of the call, so also while the callback runs.
    std::lock_guard guard(lookupLock_);
    const std::string looked(text, length);
    // Nothing longer began with an earlier text that this one extends: no
    // file call, unless the file changed since.
    if (!anyLonger_ && looked.size() > noLonger_.size() && looked.compare(0, noLonger_.size(), noLonger_) == 0 &&
        files_.ChangeCount() == noLongerChangeCount_) {
        return ForwardIterator<Entry_EX>();
    }
    // Read before the search: if the file changes while the search runs, the remembered count is
    // already out of date and the shortcut above is not taken. After "abc" finds nothing longer,
    // "abcd" is answered empty without a search, while "abc" itself is searched again because it
    // is not longer than the remembered text.
    const unsigned long changeCount = files_.ChangeCount();
    bool anyLonger = false;
    UDEntryIteratorRef found = files_.InflectionsStartingWith(looked, anyLonger);
    if (anyLonger) {
        anyLonger_ = true;
    } else {
        anyLonger_ = false;
        noLonger_ = looked;
        noLongerChangeCount_ = changeCount;
    }
    // Told even when no group matches the text itself, since the test for an empty result comes
    // after.
    if (anyLonger && callback != nullptr) callback->MaybeAnyLonger();
    bool atEnd = true;
    CheckUDCall(found->AtEnd(atEnd));
    // The iterator's constructor reads the current group at once, so an empty result must be
    // turned away here.
    if (atEnd) return ForwardIterator<Entry_EX>();
    return ForwardIterator<Entry_EX>(
        new MatchingInflectionIteratorRep_Entry_EX_50UserDict(this, files_, looked, std::move(found)));
}

// Neither uses nor updates what Lookup remembers, and drops the anyLonger answer. The iterator
// returned may already be at its end, when the first valid group has no inflection with the
// prefix.
ForwardIterator<Entry_EX> DictionaryRep_EX_50UserDict::LookupByPrefix(const std::string& prefix) {
    bool anyLonger = false;
    UDEntryBidirectionalIteratorRef found = files_.InflectionsFrom(prefix, anyLonger);
    if (UDIteratorIsAtEnd(*found)) return ForwardIterator<Entry_EX>();
    return ForwardIterator<Entry_EX>(
        new LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict(this, files_, std::move(found), prefix));
}

BidirectionalIterator<Entry_EX> DictionaryRep_EX_50UserDict::AllEntries() {
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep_Entry_EX_50UserDict(this, files_, false));
}

BidirectionalIterator<Entry_EX> DictionaryRep_EX_50UserDict::AllEntriesAtEnd() {
    return BidirectionalIterator<Entry_EX>(new EntryIteratorRep_Entry_EX_50UserDict(this, files_, true));
}

// ---- matching inflections ----

MatchingInflectionIteratorRep_Entry_EX_50UserDict::MatchingInflectionIteratorRep_Entry_EX_50UserDict(
    DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files, const std::string& text,
    UDEntryIteratorRef iterator)
    : dictionary_(dictionary), files_(std::move(files)), iterator_(std::move(iterator)), upper_(Upper(text)) {
    // Needs a walk that is not at its end. Scan then looks from inflection 0, so the new iterator
    // stands on its first match or at the end.
    group_ = UDIteratorCurrent(*iterator_);
    count_ = group_->InflectionCount();
    Scan();
}

// Tests from the current k_ onwards, so a caller that has used up a match must raise k_ first. The
// headword information is fetched once per group and only its inflection number changes in the
// loop. The key built from each inflection is compared, not the inflection's own text.
void MatchingInflectionIteratorRep_Entry_EX_50UserDict::Scan() {
    while (true) {
        if (group_->IsValid()) {
            UDHeadwordInfo info = group_->HeadwordInfo(0);
            for (; k_ < count_; ++k_) {
                const std::string source = Upper(group_->SourceInflectionNarrow(k_));
                if (source.empty()) continue;
                info.inflection = k_;
                if (MakeUDLookupHeadword(source, info) == upper_) return;
            }
        }
        // Reset before the walk moves, so the next group is read from its first inflection and k_
        // is 0 at the end.
        k_ = 0;
        CheckUDCall(iterator_->Next());
        if (UDIteratorIsAtEnd(*iterator_)) {
            atEnd_ = true;
            // At the end there is no group left to build an entry from, so Current must not be
            // called once AtEnd is true.
            group_.reset();
            return;
        }
        group_ = UDIteratorCurrent(*iterator_);
        count_ = group_->InflectionCount();
    }
}

ForwardIteratorRep_<Entry_EX>* MatchingInflectionIteratorRep_Entry_EX_50UserDict::Clone() const {
    return new MatchingInflectionIteratorRep_Entry_EX_50UserDict(*this);
}

Entry_EX MatchingInflectionIteratorRep_Entry_EX_50UserDict::Current() const {
    return MakeUDEntry(dictionary_, files_, *group_, k_);
}

void MatchingInflectionIteratorRep_Entry_EX_50UserDict::Next() {
    if (atEnd_) return;
    ++k_;
    Scan();
}

// An iterator of another class throws std::bad_cast. Since k_ is 0 at every end, two ended
// iterators differ only by where their walks stand.
bool MatchingInflectionIteratorRep_Entry_EX_50UserDict::IsSame(const ForwardIteratorRep_& other) const {
    auto& same = dynamic_cast<const MatchingInflectionIteratorRep_Entry_EX_50UserDict&>(other);
    return same.k_ == k_ && iterator_->IsSame(*same.iterator_) == S_OK;
}

// ---- prefix ----

LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict(
    DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files, UDEntryIteratorRef iterator,
    const std::string& prefix)
    : dictionary_(dictionary), files_(std::move(files)), iterator_(std::move(iterator)), upper_(Upper(prefix)) {
    // Scan ends the walk at a group without a match, so invalid groups must be out of the way
    // before it looks.
    SkipInvalidGroups();
    Scan();
}

void LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::SkipInvalidGroups() {
    while (!UDIteratorIsAtEnd(*iterator_) && !UDIteratorCurrent(*iterator_).IsValid()) CheckUDCall(iterator_->Next());
}

// foundInGroup_ tells a group that is used up from one that never matched: the first leads on to
// the next group, the second ends the walk. With the prefix "go" and the inflections "go", "went",
// "gone", it stops at 0, then at 2, then runs to 5 and moves on because the flag is still set from
// the first match.
void LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::Scan() {
    while (!UDIteratorIsAtEnd(*iterator_)) {
        group_ = UDIteratorCurrent(*iterator_);
        // The index lists a group once per inflection: a group met before
        // has given all its inflections already.
        if (k_ == 0 && !foundInGroup_ && AlreadyGiven(*group_)) {
            // Marking the group as found, with k_ past its inflections, makes the loop below do
            // nothing and the walk go on. Without the flag a repeated group would end the walk.
            foundInGroup_ = true;
            k_ = kPastLastInflection;
        }
        for (; k_ < kPastLastInflection; ++k_) {
            const std::string source = Upper(group_->SourceInflectionNarrow(k_));
            if (!source.empty() && source.compare(0, upper_.size(), upper_) == 0 && source.size() >= upper_.size()) {
                // Noted at the first match only, so a group enters the list once however many of
                // its inflections match.
                if (!foundInGroup_) given_.push_back(*group_);
                foundInGroup_ = true;
                return;
            }
        }
        if (!foundInGroup_) break;
        // k_ and foundInGroup_ must both be back at their first values before the next round,
        // because together they mark a group not yet looked at.
        k_ = 0;
        CheckUDCall(iterator_->Next());
        SkipInvalidGroups();
        foundInGroup_ = false;
    }
    atEnd_ = true;
    group_.reset();
}

// Compares with each group given so far, so the cost of a new group grows with the number of
// groups already matched.
bool LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::AlreadyGiven(const UDEntryGroupPtr& group) const {
    for (const UDEntryGroupPtr& given : given_)
        if (given.IsEqual(group)) return true;
    return false;
}

ForwardIteratorRep_<Entry_EX>* LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::Clone() const {
    return new LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict(*this);
}

Entry_EX LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::Current() const {
    return MakeUDEntry(dictionary_, files_, *group_, k_);
}

void LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::Next() {
    if (atEnd_) return;
    ++k_;
    Scan();
}

bool LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict::IsSame(const ForwardIteratorRep_& other) const {
    auto& same = dynamic_cast<const LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict&>(other);
    return same.k_ == k_ && iterator_->IsSame(*same.iterator_) == S_OK;
}

// ---- all entries ----

EntryIteratorRep_Entry_EX_50UserDict::EntryIteratorRep_Entry_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary,
                                                                           UDFileInterfaces files, bool atEnd)
    : dictionary_(dictionary), files_(std::move(files)), iterator_(files_.AllEntries()) {
    // The end is the position one past the last group, equal to the count. k_ stays 0 here but is
    // 5 when Next arrives at the end; IsSame ignores the difference and Previous sets k_ anew.
    if (atEnd) {
        long count = 0;
        CheckUDCall(iterator_->Count(count));
        CheckUDCall(iterator_->MoveTo(count));
        return;
    }
    // An empty file has no group to ask for its leader, so k_ keeps its 0.
    if (!UDIteratorIsAtEnd(*iterator_))
        k_ = static_cast<int>(UDIteratorCurrent(*iterator_).LeaderInflectionIndex());
}

EntryIteratorRep_Entry_EX_50UserDict::EntryIteratorRep_Entry_EX_50UserDict(
    const EntryIteratorRep_Entry_EX_50UserDict& other)
    : dictionary_(other.dictionary_), files_(other.files_), iterator_(CopyOfWalk(other.files_, *other.iterator_)),
      k_(other.k_) {}

BidirectionalIteratorRep_<Entry_EX>* EntryIteratorRep_Entry_EX_50UserDict::Clone() const {
    return new EntryIteratorRep_Entry_EX_50UserDict(*this);
}

Entry_EX EntryIteratorRep_Entry_EX_50UserDict::Current() const {
    return MakeUDEntry(dictionary_, files_, UDIteratorCurrent(*iterator_), k_);
}

// Must not be called at the end, since it reads the current group first. Empty inflections after
// k_ are passed over; when none is left, the next group is entered at its leader, which need not
// be inflection 0.
void EntryIteratorRep_Entry_EX_50UserDict::Next() {
    {
        const UDEntryGroupPtr group = UDIteratorCurrent(*iterator_);
        for (++k_; k_ < kPastLastInflection; ++k_)
            if (!group.SourceInflection(k_).empty()) return;
    }
    CheckUDCall(iterator_->Next());
    UDEntryGroupRef next;
    const HRESULT result = iterator_->Current(&next);
    // A group reported as corrupt still counts as a position, so the walk does not take it for the
    // end.
    if (result == S_OK || result == STG_E_DOCFILECORRUPT) {
        k_ = static_cast<int>(UDIteratorCurrent(*iterator_).LeaderInflectionIndex());
        return;
    }
    if (result != DISP_E_BADINDEX) CheckUDCall(result);
    k_ = kPastLastInflection;
}

// Also from the end: the walk steps back to the last inflection of the last
// group.
void EntryIteratorRep_Entry_EX_50UserDict::Previous() {
    // From the end or from a leader, the walk goes back one group and k_ becomes 5, so the loop
    // below finds that group's last non-empty inflection. With leader 0 and inflections 0, 1 and 3
    // filled, it stops at 3, then 1, then 0.
    if (UDIteratorIsAtEnd(*iterator_)) {
        CheckUDCall(iterator_->Previous());
        k_ = kPastLastInflection;
    } else if (k_ == UDIteratorCurrent(*iterator_).LeaderInflectionIndex()) {
        k_ = kPastLastInflection;
        CheckUDCall(iterator_->Previous());
    }
    // Read only now, because the walk may have moved to another group above.
    const UDEntryGroupPtr group = UDIteratorCurrent(*iterator_);
    const long leader = group.LeaderInflectionIndex();
    // Never goes below the leader, where Next enters a group, so both directions visit the same
    // inflections.
    while (k_ > leader) {
        --k_;
        if (!group.SourceInflection(k_).empty()) break;
    }
}

// Past the last group the inflection number means nothing: every end is the
// same end.
bool EntryIteratorRep_Entry_EX_50UserDict::IsSame(const BidirectionalIteratorRep_& other) const {
    auto& same = dynamic_cast<const EntryIteratorRep_Entry_EX_50UserDict&>(other);
    // Asking this iterator alone for its end is enough, because the two walks have just been found
    // to stand at the same place.
    return iterator_->IsSame(*same.iterator_) == S_OK && (same.k_ == k_ || AtEnd());
}

// The end of a file with groups can step back and is answered by the first line. Within the first
// group, a later inflection is not the start.
bool EntryIteratorRep_Entry_EX_50UserDict::AtStart() const {
    if (!CannotStepBack(*iterator_)) return false;
    if (UDIteratorIsAtEnd(*iterator_)) return true;  // an empty file
    return k_ == UDIteratorCurrent(*iterator_).LeaderInflectionIndex();
}

bool EntryIteratorRep_Entry_EX_50UserDict::AtEnd() const { return UDIteratorIsAtEnd(*iterator_); }

// ---- group leaders ----

GroupLeaderIteratorRep_Entry_EX_50UserDict::GroupLeaderIteratorRep_Entry_EX_50UserDict(
    DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files, UDEntryBidirectionalIteratorRef iterator)
    : dictionary_(dictionary), files_(std::move(files)), iterator_(std::move(iterator)) {}

// Builds a separate walk, so moving the clone leaves this iterator where it is.
BidirectionalIteratorRep_<Entry_EX>* GroupLeaderIteratorRep_Entry_EX_50UserDict::Clone() const {
    return new GroupLeaderIteratorRep_Entry_EX_50UserDict(dictionary_, files_, CopyOfWalk(files_, *iterator_));
}

Entry_EX GroupLeaderIteratorRep_Entry_EX_50UserDict::Current() const {
    const UDEntryGroupPtr group = UDIteratorCurrent(*iterator_);
    return MakeUDEntry(dictionary_, files_, group, static_cast<int>(group.LeaderInflectionIndex()));
}

void GroupLeaderIteratorRep_Entry_EX_50UserDict::Next() { CheckUDCall(iterator_->Next()); }
void GroupLeaderIteratorRep_Entry_EX_50UserDict::Previous() { CheckUDCall(iterator_->Previous()); }

bool GroupLeaderIteratorRep_Entry_EX_50UserDict::IsSame(const BidirectionalIteratorRep_& other) const {
    auto& same = dynamic_cast<const GroupLeaderIteratorRep_Entry_EX_50UserDict&>(other);
    return iterator_->IsSame(*same.iterator_) == S_OK;
}

// In an empty file both AtStart and AtEnd are true.
bool GroupLeaderIteratorRep_Entry_EX_50UserDict::AtStart() const { return CannotStepBack(*iterator_); }
bool GroupLeaderIteratorRep_Entry_EX_50UserDict::AtEnd() const { return UDIteratorIsAtEnd(*iterator_); }

long GroupLeaderIteratorRep_Entry_EX_50UserDict::Position() const {
    long position = 0;
    CheckUDCall(iterator_->Position(position));
    return position;
}

// ---- the in-order interface ----

BidirectionalIterator<Entry_EX> Dict_UD50_InOrderDictionaryIteratorInterface::LeaderIterator(
    UDEntryBidirectionalIteratorRef iterator) {
    return BidirectionalIterator<Entry_EX>(
        new GroupLeaderIteratorRep_Entry_EX_50UserDict(dictionary_, files_, std::move(iterator)));
}

BidirectionalIterator<Entry_EX> Dict_UD50_InOrderDictionaryIteratorInterface::Begin() {
    return LeaderIterator(files_.AllEntries());
}

// Made like any other position, one past the last group, so stepping back from it reaches the last
// leader.
BidirectionalIterator<Entry_EX> Dict_UD50_InOrderDictionaryIteratorInterface::End() {
    return IteratorAt(Count());
}

int Dict_UD50_InOrderDictionaryIteratorInterface::Count() {
    long count = 0;
    CheckUDCall(files_.AllEntries()->Count(count));
    return static_cast<int>(count);
}

// Positions from 0 to Count are accepted, Count itself being the end.
BidirectionalIterator<Entry_EX> Dict_UD50_InOrderDictionaryIteratorInterface::IteratorAt(int position) {
    UDEntryBidirectionalIteratorRef iterator = files_.AllEntries();
    CheckUDCall(iterator->MoveTo(position));
    return LeaderIterator(std::move(iterator));
}

BidirectionalIterator<Entry_EX> Dict_UD50_InOrderDictionaryIteratorInterface::Find(const Entry_EX& entry) {
    // The walk is by leaders: an inflection is found by its leader's key.
    std::string key = entry.KeyText();
    // Entries of this kind can be any inflection, so the key is taken from the base form. Any
    // other entry is searched for by its own key.
    if (auto* user = dynamic_cast<EntryRep_EX_50UserDict*>(entry.Get()))
        key = user->BaseForm(0).Entry().KeyText();
    UDEntryBidirectionalIteratorRef iterator = files_.EntriesFrom(key);
    while (true) {
        UDEntryGroupRef current;
        const HRESULT result = iterator->Current(&current);
        // Running off the last group means not found and gives End, while other failures go to
        // CheckUDCall. A corrupt group is still compared.
        if (result != S_OK && result != STG_E_DOCFILECORRUPT) {
            if (FAILED(result) && result != DISP_E_BADINDEX) CheckUDCall(result);
            return End();
        }
        const UDEntryGroupPtr group = UDIteratorCurrent(*iterator);
        const Entry_EX leader = MakeUDEntry(dictionary_, files_, group, static_cast<int>(group.LeaderInflectionIndex()));
        // Several groups may share a key, so the search goes on while leaders have it, ignoring
        // case. For "run" it tests leaders "Run" and "run" and gives up at "rung". The walk itself
        // is handed over, already standing on the group.
        if (entry.IsSameEntry(leader)) return LeaderIterator(std::move(iterator));
        if (!AsciiEqualNoCase(leader.KeyText(), key)) return End();
        CheckUDCall(iterator->Next());
    }
}

// The inverse of IteratorAt. The cast is needed because Position exists only on the leader
// iterator, not on its base class.
int Dict_UD50_InOrderDictionaryIteratorInterface::PositionOf(const BidirectionalIterator<Entry_EX>& iterator) {
    const auto& leader = dynamic_cast<const GroupLeaderIteratorRep_Entry_EX_50UserDict&>(*iterator.Get());
    return static_cast<int>(leader.Position());
}

}  // namespace mv
