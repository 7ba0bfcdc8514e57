#pragma once
// Polymorphic forward iterators. The handle is copy-on-write: copies share one
// position until one of them advances, which first takes its own copy.

#include <cstdlib>

#include "engine/base/copy_on_write_handle.h"

namespace mv {

// The representation every dictionary kind implements for its sequences.
template <class T>
class ForwardIteratorRep_ {
public:
    virtual ~ForwardIteratorRep_() = default;
    // A new representation standing at the same position.
    virtual ForwardIteratorRep_* Clone() const = 0;
    // The element at the position; never called at the end.
    virtual T Current() const = 0;
    virtual void Next() = 0;
    // True when the other stands at the same position of the same sequence.
    virtual bool IsSame(const ForwardIteratorRep_& other) const = 0;
    virtual bool AtEnd() const = 0;
};

// The iterator over nothing.
template <class T>
class EmptyForwardIteratorRep_ : public ForwardIteratorRep_<T> {
public:
    ForwardIteratorRep_<T>* Clone() const override { return new EmptyForwardIteratorRep_; }
    // The iteration protocol asks AtEnd first; reaching this is a caller's bug.
    T Current() const override { std::abort(); }
    void Next() override {}
    bool IsSame(const ForwardIteratorRep_<T>& other) const override {
        return dynamic_cast<const EmptyForwardIteratorRep_*>(&other) != nullptr;
    }
    bool AtEnd() const override { return true; }
};

template <class T>
class ForwardIterator : public CopyOnWriteHandle<ForwardIteratorRep_<T>> {
    using Base = CopyOnWriteHandle<ForwardIteratorRep_<T>>;

public:
    using Rep = ForwardIteratorRep_<T>;
    using value_type = T;

    // An iterator over nothing.
    ForwardIterator() : Base(new EmptyForwardIteratorRep_<T>, &CloneRep) {}
    // Takes ownership of the representation.
    explicit ForwardIterator(Rep* rep) : Base(rep, &CloneRep) {}

    // Holds a new representation with the representation's own Clone.
    void Adopt(Rep* rep) { Base::Adopt(rep, &CloneRep); }

    // A moved-from iterator counts as one over nothing.
    bool AtEnd() const { return !this->Get() || this->Get()->AtEnd(); }
    T Current() const { return this->Get()->Current(); }
    void Next() {
        this->MakeUnique();
        this->Get()->Next();
    }
    bool IsSame(const ForwardIterator& other) const { return this->Get()->IsSame(*other.Get()); }

private:
    static Rep* CloneRep(Rep* rep) { return rep->Clone(); }
};

template <class T>
ForwardIterator<T> MakeEmptyForwardIterator() {
    return ForwardIterator<T>();
}

}  // namespace mv
