#pragma once
// An ordered set of unique keys whose iterators survive erasure: an iterator
// standing on an erased element moves to the element that followed it. Every
// live iterator is linked into its set's list, so erasing walks the list once.
// No locking: the owner serialises every use of a set and of its iterators.

#include <cstddef>
#include <iterator>
#include <set>
#include <utility>

namespace mv {

template <class Key, class Pred>
class SetWithSmartIterators {
    using Tree = std::set<Key, Pred>;
    using TreeIterator = typename Tree::iterator;

public:
    class SmartIterator {
    public:
        SmartIterator() = default;
        SmartIterator(const SmartIterator& other) : element_(other.element_) { Link(other.set_); }
        SmartIterator& operator=(const SmartIterator& other) {
            if (this != &other) {
                if (set_ != other.set_) {
                    Unlink();
                    Link(other.set_);
                }
                element_ = other.element_;
            }
            return *this;
        }
        ~SmartIterator() { Unlink(); }

        bool IsValid() const noexcept { return set_ != nullptr; }
        const SetWithSmartIterators* Set() const noexcept { return set_; }
        bool AtEnd() const noexcept { return !set_ || element_ == set_->tree_.end(); }
        bool AtBegin() const noexcept { return !set_ || element_ == set_->tree_.begin(); }
        // Never called at the end.
        const Key& operator*() const noexcept { return *element_; }
        const Key* operator->() const noexcept { return &*element_; }
        void Next() noexcept {
            if (!AtEnd()) ++element_;
        }
        // From the end to the last element; nothing before the first.
        void Previous() noexcept {
            if (!AtBegin()) --element_;
        }
        bool operator==(const SmartIterator& other) const noexcept {
            return set_ == other.set_ && (!set_ || element_ == other.element_);
        }

    private:
        friend class SetWithSmartIterators;

        SmartIterator(SetWithSmartIterators* set, TreeIterator element) : element_(element) { Link(set); }

        void Link(SetWithSmartIterators* set) noexcept {
            set_ = set;
            if (!set_) return;
            next_ = set_->iterators_;
            set_->iterators_ = this;
        }
        void Unlink() noexcept {
            if (!set_) return;
            SmartIterator** link = &set_->iterators_;
            while (*link && *link != this) link = &(*link)->next_;
            if (*link) *link = next_;
            set_ = nullptr;
            next_ = nullptr;
        }

        TreeIterator element_{};
        SetWithSmartIterators* set_ = nullptr;
        SmartIterator* next_ = nullptr;
    };

    explicit SetWithSmartIterators(Pred pred = Pred()) : tree_(std::move(pred)) {}
    SetWithSmartIterators(const SetWithSmartIterators&) = delete;
    SetWithSmartIterators& operator=(const SetWithSmartIterators&) = delete;
    // Iterators that outlive the set become invalid (at their end).
    ~SetWithSmartIterators() {
        while (iterators_) {
            SmartIterator* iterator = iterators_;
            iterators_ = iterator->next_;
            iterator->set_ = nullptr;
            iterator->next_ = nullptr;
        }
    }

    // At the inserted element, or at the equal one already present.
    SmartIterator Insert(Key key) { return SmartIterator(this, tree_.insert(std::move(key)).first); }
    SmartIterator Find(const Key& key) { return SmartIterator(this, tree_.find(key)); }
    SmartIterator LowerBound(const Key& key) { return SmartIterator(this, tree_.lower_bound(key)); }
    SmartIterator Begin() { return SmartIterator(this, tree_.begin()); }
    SmartIterator End() { return SmartIterator(this, tree_.end()); }
    bool Contains(const Key& key) const { return tree_.find(key) != tree_.end(); }
    // Calls visit(key) from the first element not ordered before the key
    // while it returns true; no iterator is made.
    template <class Visit>
    void VisitFrom(const Key& key, Visit visit) const {
        for (auto at = tree_.lower_bound(key); at != tree_.end() && visit(*at); ++at) {
        }
    }
    // The first element not ordered before the key, or null; no iterator.
    const Key* FirstNotBefore(const Key& key) const {
        const auto found = tree_.lower_bound(key);
        return found == tree_.end() ? nullptr : &*found;
    }

    // Erases the equal element, if any; the result stands on the element
    // that followed it.
    SmartIterator Erase(const Key& key) {
        TreeIterator found = tree_.lower_bound(key);
        if (found == tree_.end() || tree_.key_comp()(key, *found)) return SmartIterator(this, found);
        return SmartIterator(this, EraseAt(found));
    }
    SmartIterator Erase(const SmartIterator& at) {
        if (at.set_ != this || at.element_ == tree_.end()) return End();
        return SmartIterator(this, EraseAt(at.element_));
    }

    std::size_t Size() const noexcept { return tree_.size(); }
    // Steps from the first element to the iterator's (linear).
    std::size_t PositionOf(const SmartIterator& at) const {
        return static_cast<std::size_t>(std::distance(tree_.begin(), TreeIterator(at.element_)));
    }

private:
    TreeIterator EraseAt(TreeIterator element) {
        TreeIterator following = std::next(element);
        for (SmartIterator* iterator = iterators_; iterator; iterator = iterator->next_)
            if (iterator->element_ == element) iterator->element_ = following;
        tree_.erase(element);
        return following;
    }

    Tree tree_;
    SmartIterator* iterators_ = nullptr;
};

}  // namespace mv
