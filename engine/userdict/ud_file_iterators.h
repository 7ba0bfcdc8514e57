#pragma once
// The iterator representations a user dictionary file hands out: a
// random-access one over either index and a forward one over the entries of
// one index text. They stand on smart iterators, so an entry removed under
// them moves them on; none may outlive its file.

#include "engine/userdict/ud_exceptions.h"
#include "engine/userdict/ud_file_50.h"

namespace mv {

// Copies the entry of a key, refusing one that fails its check.
UDEntryInOSS_EX CheckedEntryCopy(UDFile_EX_50& file, std::uint32_t id);

template <class Key>
class UDFile_EX_50_RandomAccessIteratorRep : public RandomAccessIteratorRep_<UDEntryInOSS_EX> {
public:
    using Set = SetWithSmartIterators<Key, typename Key::Pred>;

    UDFile_EX_50_RandomAccessIteratorRep(UDFile_EX_50& file, Set& set, const typename Set::SmartIterator& at)
        : file_(file), set_(set), at_(at) {}

    RandomAccessIteratorRep_* Clone() const override { return new UDFile_EX_50_RandomAccessIteratorRep(*this); }
    UDEntryInOSS_EX Current() const override { return CheckedEntryCopy(file_, at_->id); }
    void Next() override { at_.Next(); }
    void Previous() override { at_.Previous(); }
    bool IsSame(const RandomAccessIteratorRep_& other) const override {
        const auto* same = dynamic_cast<const UDFile_EX_50_RandomAccessIteratorRep*>(&other);
        return same && same->at_ == at_;
    }
    bool AtBegin() const override { return at_.AtBegin(); }
    bool AtEnd() const override { return at_.AtEnd(); }
    void MoveTo(std::size_t n) override {
        at_ = set_.Begin();
        for (std::size_t i = 0; i < n && !at_.AtEnd(); ++i) at_.Next();
    }
    std::size_t Count() const override { return set_.Size(); }
    std::size_t Position() const override { return set_.PositionOf(at_); }

private:
    UDFile_EX_50_RandomAccessIteratorRep(const UDFile_EX_50_RandomAccessIteratorRep&) = default;

    UDFile_EX_50& file_;
    Set& set_;
    typename Set::SmartIterator at_;
};

class UDFile_EX_50_ForwardIteratorRep_InitialSubstring : public ForwardIteratorRep_<UDEntryInOSS_EX> {
public:
    using Set = UDFile_EX_50::InflectionIndex;

    // The query is upper-cased here.
    UDFile_EX_50_ForwardIteratorRep_InitialSubstring(UDFile_EX_50& file, const Set::SmartIterator& at,
                                                     std::u16string_view query)
        : file_(file), at_(at), query_(UDFile_EX_50::UpperCase(query)) {}

    ForwardIteratorRep_* Clone() const override { return new UDFile_EX_50_ForwardIteratorRep_InitialSubstring(*this); }
    UDEntryInOSS_EX Current() const override { return CheckedEntryCopy(file_, at_->id); }
    // Consecutive keys of one entry are delivered once.
    void Next() override {
        if (at_.AtEnd()) return;
        const std::uint32_t id = at_->id;
        do {
            at_.Next();
        } while (!AtEnd() && at_->id == id);
    }
    bool IsSame(const ForwardIteratorRep_& other) const override {
        const auto* same = dynamic_cast<const UDFile_EX_50_ForwardIteratorRep_InitialSubstring*>(&other);
        return same && same->at_ == at_;
    }
    bool AtEnd() const override { return at_.AtEnd() || at_->text != query_; }

private:
    UDFile_EX_50_ForwardIteratorRep_InitialSubstring(const UDFile_EX_50_ForwardIteratorRep_InitialSubstring&) =
        default;

    UDFile_EX_50& file_;
    Set::SmartIterator at_;
    std::u16string query_;
};

}  // namespace mv
