#pragma once
// Iterator representations over elements held by value: exactly one element,
// or an owned copy of a sequence.

#include <utility>
#include <vector>

#include "engine/base/forward_iterator.h"

namespace mv {

template <class T>
class SingleEltForwardIteratorRep_ : public ForwardIteratorRep_<T> {
public:
    explicit SingleEltForwardIteratorRep_(T element) : element_(std::move(element)) {}

    ForwardIteratorRep_<T>* Clone() const override { return new SingleEltForwardIteratorRep_(*this); }
    T Current() const override { return element_; }
    void Next() override { consumed_ = true; }
    // Only the consumed flags are compared, not the elements.
    bool IsSame(const ForwardIteratorRep_<T>& other) const override {
        auto* same = dynamic_cast<const SingleEltForwardIteratorRep_*>(&other);
        return same != nullptr && same->consumed_ == consumed_;
    }
    bool AtEnd() const override { return consumed_; }

private:
    T element_;
    bool consumed_ = false;
};

template <class T>
class VectorByValueForwardIteratorRep_ : public ForwardIteratorRep_<T> {
public:
    explicit VectorByValueForwardIteratorRep_(std::vector<T> elements) : elements_(std::move(elements)) {}

    ForwardIteratorRep_<T>* Clone() const override { return new VectorByValueForwardIteratorRep_(*this); }
    T Current() const override { return elements_[position_]; }
    void Next() override {
        if (position_ < elements_.size()) ++position_;
    }
    // Every representation owns its copy, so only a representation itself
    // stands on the same element object.
    bool IsSame(const ForwardIteratorRep_<T>& other) const override {
        auto* same = dynamic_cast<const VectorByValueForwardIteratorRep_*>(&other);
        return same != nullptr && same->elements_.data() + same->position_ == elements_.data() + position_;
    }
    bool AtEnd() const override { return position_ >= elements_.size(); }

private:
    std::vector<T> elements_;
    std::size_t position_ = 0;
};

// An iterator over a sequence: empty, one element or a copy of several.
template <class T>
ForwardIterator<T> MakeForwardIterator(std::vector<T> elements) {
    if (elements.empty()) return ForwardIterator<T>();
    if (elements.size() == 1) return ForwardIterator<T>(new SingleEltForwardIteratorRep_<T>(std::move(elements.front())));
    return ForwardIterator<T>(new VectorByValueForwardIteratorRep_<T>(std::move(elements)));
}

}  // namespace mv
