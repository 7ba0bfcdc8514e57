#pragma once
// Polymorphic iterators that step both ways and know their position in the
// whole sequence. The handle is copy-on-write, like ForwardIterator.

#include <cstddef>

#include "engine/base/copy_on_write_handle.h"

namespace mv {

template <class T>
class RandomAccessIteratorRep_ {
public:
    virtual ~RandomAccessIteratorRep_() = default;
    virtual RandomAccessIteratorRep_* Clone() const = 0;
    // The element at the position; never called at the end.
    virtual T Current() const = 0;
    virtual void Next() = 0;
    // From the end to the last element.
    virtual void Previous() = 0;
    virtual bool IsSame(const RandomAccessIteratorRep_& other) const = 0;
    virtual bool AtBegin() const = 0;
    virtual bool AtEnd() const = 0;
    // To the first element, then n steps, stopping at the end.
    virtual void MoveTo(std::size_t n) = 0;
    // Elements of the whole sequence.
    virtual std::size_t Count() const = 0;
    // Steps from the first element to the current one.
    virtual std::size_t Position() const = 0;
};

template <class T>
class RandomAccessIterator : public CopyOnWriteHandle<RandomAccessIteratorRep_<T>> {
    using Base = CopyOnWriteHandle<RandomAccessIteratorRep_<T>>;

public:
    using Rep = RandomAccessIteratorRep_<T>;

    // Takes ownership of the representation.
    explicit RandomAccessIterator(Rep* rep) : Base(rep, &CloneRep) {}

    bool AtEnd() const { return this->Get()->AtEnd(); }
    bool AtBegin() const { return this->Get()->AtBegin(); }
    T Current() const { return this->Get()->Current(); }
    std::size_t Count() const { return this->Get()->Count(); }
    std::size_t Position() const { return this->Get()->Position(); }
    void Next() {
        this->MakeUnique();
        this->Get()->Next();
    }
    void Previous() {
        this->MakeUnique();
        this->Get()->Previous();
    }
    void MoveTo(std::size_t n) {
        this->MakeUnique();
        this->Get()->MoveTo(n);
    }
    bool IsSame(const RandomAccessIterator& other) const { return this->Get()->IsSame(*other.Get()); }

private:
    static Rep* CloneRep(Rep* rep) { return rep->Clone(); }
};

}  // namespace mv
