#pragma once
// Counted handles whose use count lives inside the representation. Handles of
// this kind (dictionaries, entries, archives) are shared between threads, so
// the count only ever changes atomically.

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace mv {

// Base of every representation held by a SharedRepHandle. A new
// representation has no uses; each handle that takes it adds one.
class DESharedRep {
public:
    virtual ~DESharedRep() = default;

    std::int32_t UseCount() const noexcept { return useCount_.load(std::memory_order_acquire); }

    void AddUse() noexcept { useCount_.fetch_add(1, std::memory_order_relaxed); }

    // Gives one use back; deletes the representation when it was the last.
    void ReleaseUse() noexcept {
        if (useCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

protected:
    DESharedRep() = default;
    // A copied representation is a new object: it starts without uses.
    DESharedRep(const DESharedRep&) noexcept {}
    DESharedRep& operator=(const DESharedRep&) noexcept { return *this; }

private:
    std::atomic<std::int32_t> useCount_{0};
};

// A value that refers to a representation and holds one use of it. A handle
// is always made on an existing representation; only a moved-from handle is
// empty, and then it may only be destroyed or assigned to.
template <class Rep>
class SharedRepHandle {
public:
    using RepType = Rep;

    explicit SharedRepHandle(Rep* rep) noexcept : rep_(rep) { Base(rep_)->AddUse(); }

    SharedRepHandle(const SharedRepHandle& other) noexcept : rep_(other.rep_) {
        if (rep_) Base(rep_)->AddUse();
    }
    SharedRepHandle(SharedRepHandle&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}

    // A handle on a derived representation converts to one on its base.
    template <class Other>
        requires std::is_convertible_v<Other*, Rep*>
    SharedRepHandle(const SharedRepHandle<Other>& other) noexcept : rep_(other.Get()) {
        if (rep_) Base(rep_)->AddUse();
    }

    ~SharedRepHandle() {
        if (rep_) Base(rep_)->ReleaseUse();
    }

    SharedRepHandle& operator=(const SharedRepHandle& other) noexcept {
        Assign(other);
        return *this;
    }
    SharedRepHandle& operator=(SharedRepHandle&& other) noexcept {
        if (this != &other) {
            Rep* old = std::exchange(rep_, std::exchange(other.rep_, nullptr));
            if (old) Base(old)->ReleaseUse();
        }
        return *this;
    }

    // Takes the other's representation. Assigning a handle on the same
    // representation changes no count.
    void Assign(const SharedRepHandle& other) noexcept {
        if (rep_ == other.rep_) return;
        Rep* old = rep_;
        rep_ = other.rep_;
        if (rep_) Base(rep_)->AddUse();
        if (old) Base(old)->ReleaseUse();
    }

    Rep* Get() const noexcept { return rep_; }
    Rep* operator->() const noexcept { return rep_; }
    Rep& operator*() const noexcept { return *rep_; }

    // Identity of the representation, not equality of what it stands for.
    friend bool operator==(const SharedRepHandle& a, const SharedRepHandle& b) noexcept {
        return a.rep_ == b.rep_;
    }

private:
    // The DESharedRep part need not be the first base of the representation.
    static DESharedRep* Base(Rep* rep) noexcept { return static_cast<DESharedRep*>(rep); }

    Rep* rep_;
};

}  // namespace mv
