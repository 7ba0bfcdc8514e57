#pragma once
// Walks over a user dictionary: look-up matches, prefix matches, every
// inflection of every group in file order, and the group-by-group walk of
// browsing. Each yields one entry per (group, inflection), made when asked.
//
// Iterators hold the dictionary by plain pointer: they are used only while
// a handle of their dictionary lives.

#include <optional>

#include "engine/dictionary/user/user_dictionary.h"

namespace mv {

// The groups of a look-up whose inflections have the looked-up key,
// ignoring ASCII case; groups failing the entry check are skipped.
class MatchingInflectionIteratorRep_Entry_EX_50UserDict final : public ForwardIteratorRep_<Entry_EX> {
public:
    MatchingInflectionIteratorRep_Entry_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files,
                                                      const std::string& text, UDEntryIteratorRef iterator);

    ForwardIteratorRep_* Clone() const override;
    Entry_EX Current() const override;
    void Next() override;
    bool IsSame(const ForwardIteratorRep_& other) const override;
    bool AtEnd() const override { return atEnd_; }

private:
    void Scan();

    DictionaryRep_EX_50UserDict* dictionary_;
    UDFileInterfaces files_;
    UDEntryIteratorRef iterator_;
    std::string upper_;
    int k_ = 0;
    std::optional<UDEntryGroupPtr> group_;
    long count_ = 0;
    bool atEnd_ = false;
};

// The inflections beginning with a prefix, in index order, up to the first
// valid group none of whose remaining inflections begins with it; each
// group once.
class LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict final : public ForwardIteratorRep_<Entry_EX> {
public:
    LookupPrefixInflectionIteratorRep_Entry_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary,
                                                          UDFileInterfaces files, UDEntryIteratorRef iterator,
                                                          const std::string& prefix);

    ForwardIteratorRep_* Clone() const override;
    Entry_EX Current() const override;
    void Next() override;
    bool IsSame(const ForwardIteratorRep_& other) const override;
    bool AtEnd() const override { return atEnd_; }

private:
    void SkipInvalidGroups();
    void Scan();
    bool AlreadyGiven(const UDEntryGroupPtr& group) const;

    DictionaryRep_EX_50UserDict* dictionary_;
    UDFileInterfaces files_;
    UDEntryIteratorRef iterator_;
    std::string upper_;
    int k_ = 0;
    bool atEnd_ = false;
    bool foundInGroup_ = false;
    std::optional<UDEntryGroupPtr> group_;
    std::vector<UDEntryGroupPtr> given_;
};

// Every non-empty inflection of every group, in file order, both ways.
class EntryIteratorRep_Entry_EX_50UserDict final : public BidirectionalIteratorRep_<Entry_EX> {
public:
    // At the leader of the first group, or past the last group.
    EntryIteratorRep_Entry_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files,
                                         bool atEnd);

    BidirectionalIteratorRep_* Clone() const override;
    Entry_EX Current() const override;
    void Next() override;
    void Previous() override;
    bool IsSame(const BidirectionalIteratorRep_& other) const override;
    bool AtStart() const override;
    bool AtEnd() const override;

private:
    EntryIteratorRep_Entry_EX_50UserDict(const EntryIteratorRep_Entry_EX_50UserDict& other);

    DictionaryRep_EX_50UserDict* dictionary_;
    UDFileInterfaces files_;
    UDEntryBidirectionalIteratorRef iterator_;
    int k_ = 0;  // 5: past the last inflection of the group
};

// The leader inflection of each group, in file order.
class GroupLeaderIteratorRep_Entry_EX_50UserDict final : public BidirectionalIteratorRep_<Entry_EX> {
public:
    GroupLeaderIteratorRep_Entry_EX_50UserDict(DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files,
                                               UDEntryBidirectionalIteratorRef iterator);

    BidirectionalIteratorRep_* Clone() const override;
    Entry_EX Current() const override;
    void Next() override;
    void Previous() override;
    bool IsSame(const BidirectionalIteratorRep_& other) const override;
    bool AtStart() const override;
    bool AtEnd() const override;

    long Position() const;

private:
    DictionaryRep_EX_50UserDict* dictionary_;
    UDFileInterfaces files_;
    UDEntryBidirectionalIteratorRef iterator_;
};

// The group-by-group walk of browsing; positions count groups from 0.
class Dict_UD50_InOrderDictionaryIteratorInterface final : public InOrderDictionaryIteratorInterface_ {
public:
    Dict_UD50_InOrderDictionaryIteratorInterface(DictionaryRep_EX_50UserDict* dictionary, UDFileInterfaces files)
        : dictionary_(dictionary), files_(std::move(files)) {}

    BidirectionalIterator<Entry_EX> Begin() override;
    BidirectionalIterator<Entry_EX> End() override;
    // Stands on the entry's group, or End when the group is not in the file.
    BidirectionalIterator<Entry_EX> Find(const Entry_EX& entry) override;
    int Count() override;
    // Beyond Count throws DISP_E_BADINDEX.
    BidirectionalIterator<Entry_EX> IteratorAt(int position) override;
    // Only of an iterator made here; any other throws std::bad_cast.
    int PositionOf(const BidirectionalIterator<Entry_EX>& iterator) override;

private:
    BidirectionalIterator<Entry_EX> LeaderIterator(UDEntryBidirectionalIteratorRef iterator);

    DictionaryRep_EX_50UserDict* dictionary_;
    UDFileInterfaces files_;
};

}  // namespace mv
