/*
 * Walks a sequence in both directions through a handle that forwards each call to a representation
 * object. The two moving calls make the representation unique first, so copies of a handle can
 * share one position until one of them moves.
 */
#pragma once
// In-order iterators over a whole dictionary: forward and backward.

#include "engine/base/copy_on_write_handle.h"

namespace mv {

template <class T>
class BidirectionalIteratorRep_ {
public:
    virtual ~BidirectionalIteratorRep_() = default;
    // The clone must stand at the same position, because it replaces the original in a handle that
    // is about to move.
    virtual BidirectionalIteratorRep_* Clone() const = 0;
    // Never called at the end.
    virtual T Current() const = 0;
    virtual void Next() = 0;
    virtual void Previous() = 0;
    virtual bool IsSame(const BidirectionalIteratorRep_& other) const = 0;
    // At the first element.
    virtual bool AtStart() const = 0;
    virtual bool AtEnd() const = 0;
};

template <class T>
class BidirectionalIterator : public CopyOnWriteHandle<BidirectionalIteratorRep_<T>> {
    using Base = CopyOnWriteHandle<BidirectionalIteratorRep_<T>>;

public:
    using Rep = BidirectionalIteratorRep_<T>;

    // Takes ownership of the representation.
    explicit BidirectionalIterator(Rep* rep) : Base(rep, &CloneRep) {}

    bool AtEnd() const { return this->Get()->AtEnd(); }
    bool AtStart() const { return this->Get()->AtStart(); }
    T Current() const { return this->Get()->Current(); }
    void Next() {
        this->MakeUnique();
        this->Get()->Next();
    }
    void Previous() {
        this->MakeUnique();
        this->Get()->Previous();
    }
    // The other handle may hold a representation of a different class, so an implementation has to
    // check the type before it compares positions.
    bool IsSame(const BidirectionalIterator& other) const { return this->Get()->IsSame(*other.Get()); }

private:
    static Rep* CloneRep(Rep* rep) { return rep->Clone(); }
};

}  // namespace mv
