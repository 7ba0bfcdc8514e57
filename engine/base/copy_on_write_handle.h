#pragma once
// Counted handles that give a holder its own copy of the representation
// before it changes it. The count lives in a separate cell and is a plain
// integer: these handles and everything they hold stay within one thread.

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace mv {

// Destroys a polymorphic representation through its virtual destructor.
struct DeleteRepresentation {
    template <class Rep>
    void operator()(Rep* rep) const noexcept {
        delete rep;
    }
};

// The handle machinery shared by every copy-on-write variant; Destroy says how
// the last handle disposes of the representation.
template <class Rep, class Destroy>
class BasicCopyOnWriteHandle {
public:
    // Returns an independent copy of the representation, or the same pointer
    // when no copy is needed.
    using CloneFunction = Rep* (*)(Rep*);

    BasicCopyOnWriteHandle() noexcept = default;

    BasicCopyOnWriteHandle(Rep* rep, CloneFunction clone) { Adopt(rep, clone); }

    BasicCopyOnWriteHandle(const BasicCopyOnWriteHandle& other) noexcept
        : rep_(other.rep_), count_(other.count_), clone_(other.clone_) {
        if (count_) ++*count_;
    }
    BasicCopyOnWriteHandle(BasicCopyOnWriteHandle&& other) noexcept
        : rep_(std::exchange(other.rep_, nullptr)),
          count_(std::exchange(other.count_, nullptr)),
          clone_(other.clone_) {}

    ~BasicCopyOnWriteHandle() { Release(); }

    BasicCopyOnWriteHandle& operator=(const BasicCopyOnWriteHandle& other) noexcept {
        if (count_ != other.count_) {
            if (other.count_) ++*other.count_;
            Release();
            rep_ = other.rep_;
            count_ = other.count_;
            clone_ = other.clone_;
        }
        return *this;
    }
    BasicCopyOnWriteHandle& operator=(BasicCopyOnWriteHandle&& other) noexcept {
        if (this != &other) {
            Release();
            rep_ = std::exchange(other.rep_, nullptr);
            count_ = std::exchange(other.count_, nullptr);
            clone_ = other.clone_;
        }
        return *this;
    }

    // Holds a new representation (taking ownership of it) with a count of 1.
    void Adopt(Rep* rep, CloneFunction clone) {
        std::int32_t* cell = NewCell(rep);
        Release();
        rep_ = rep;
        count_ = cell;
        clone_ = clone;
    }

    // Holds another representation with a count of 1, keeping the clone
    // function. Resetting to the representation already held changes nothing.
    void Reset(Rep* rep) {
        if (count_ && rep == rep_) return;
        Replace(rep);
    }

    // Called before the holder changes the representation: a shared
    // representation is cloned so that the other holders keep theirs.
    void MakeUnique() {
        if (!count_ || *count_ == 1) return;
        Reclone();
    }

    // The same replacement as MakeUnique, whatever the count.
    void Reclone() {
        if (!count_ || !rep_ || !clone_) return;
        Rep* copy = clone_(rep_);
        if (copy != rep_) Replace(copy);
    }

    // Drops this handle's use and leaves it empty.
    void Release() noexcept {
        if (!count_) return;
        if (--*count_ == 0) {
            delete count_;
            if (rep_) Destroy{}(rep_);
        }
        rep_ = nullptr;
        count_ = nullptr;
    }

    Rep* Get() const noexcept { return rep_; }
    Rep* operator->() const noexcept { return rep_; }
    CloneFunction Clone() const noexcept { return clone_; }
    // Number of handles sharing the representation (0 for an empty handle).
    std::int32_t UseCount() const noexcept { return count_ ? *count_ : 0; }

private:
    static std::int32_t* NewCell(Rep* owned) {
        try {
            return new std::int32_t(1);
        } catch (...) {
            if (owned) Destroy{}(owned);
            throw;
        }
    }

    // Drops one use of the held representation and holds rep with count 1.
    void Replace(Rep* rep) {
        if (count_ && *count_ == 1) {
            if (rep_) Destroy{}(rep_);
            rep_ = rep;
            return;
        }
        std::int32_t* cell = NewCell(rep);
        if (count_) --*count_;
        rep_ = rep;
        count_ = cell;
    }

    Rep* rep_ = nullptr;
    std::int32_t* count_ = nullptr;
    CloneFunction clone_ = nullptr;
};

// Over a polymorphic representation (entry iterators and their kin).
template <class Rep>
class CopyOnWriteHandle : public BasicCopyOnWriteHandle<Rep, DeleteRepresentation> {
public:
    using BasicCopyOnWriteHandle<Rep, DeleteRepresentation>::BasicCopyOnWriteHandle;
};

// A record of two interface pointers; the record owns one reference on each.
template <class First, class Second>
struct InterfacePairRecord {
    First* first = nullptr;
    Second* second = nullptr;
};

struct ReleaseInterfacePair {
    template <class Record>
    void operator()(Record* record) const noexcept {
        if (record->second) record->second->Release();
        if (record->first) record->first->Release();
        delete record;
    }
};

// Over a record of two interface pointers (the browsing context of a
// dictionary-browsing result). Every change asks the clone function.
template <class First, class Second>
class CopyOnWriteValueHandle
    : public BasicCopyOnWriteHandle<InterfacePairRecord<First, Second>, ReleaseInterfacePair> {
    using Base = BasicCopyOnWriteHandle<InterfacePairRecord<First, Second>, ReleaseInterfacePair>;

public:
    using Base::Base;

    void Assign(const CopyOnWriteValueHandle& other) { *this = other; }
    void MakeUnique() { Base::Reclone(); }
};

struct FreePlainRecord {
    template <class Record>
    void operator()(Record* record) const noexcept {
        static_assert(std::is_trivially_destructible_v<Record>, "a plain record has no destructor");
        delete record;
    }
};

// Over a plain record without a destructor (word-entry information).
template <class Record>
class CopyOnWriteArrayHandle : public BasicCopyOnWriteHandle<Record, FreePlainRecord> {
public:
    using BasicCopyOnWriteHandle<Record, FreePlainRecord>::BasicCopyOnWriteHandle;
};

}  // namespace mv
