#pragma once
// Objects of one type made in blocks and destroyed all together: what an
// analysis makes by the thousand per sentence costs one allocation per block
// instead of one per object, and a cleared arena reuses its blocks. A
// destroyed arena leaves its blocks to the next arena of its type (up to a
// bound), so an arena per sentence does not fault fresh pages in each time.

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace mv {

// The spare blocks of every arena of one type and block size, shared by all
// threads (an analysis may be filled on one thread and destroyed on another).
template <class T, std::size_t kBlockSize>
class SpareBlocks {
public:
    // The most kept: about 16 MB, whatever the type.
    static constexpr std::size_t kMostKept = (std::size_t{16} << 20) / (sizeof(T) * kBlockSize) + 1;

    // Never destroyed: an arena may still be given back during exit, on a thread the
    // static destructors do not wait for.
    static SpareBlocks& Shared() {
        static SpareBlocks* const spares = new SpareBlocks;
        return *spares;
    }
    SpareBlocks(const SpareBlocks&) = delete;
    SpareBlocks& operator=(const SpareBlocks&) = delete;

    T* Take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!blocks_.empty()) {
                T* block = blocks_.back();
                blocks_.pop_back();
                return block;
            }
        }
        return std::allocator<T>().allocate(kBlockSize);
    }

    // Keeps the blocks up to the bound, frees the rest.
    void Give(std::vector<T*>& blocks) {
        std::size_t kept = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (kept < blocks.size() && blocks_.size() < kMostKept) blocks_.push_back(blocks[kept++]);
        }
        for (std::size_t i = kept; i < blocks.size(); ++i) std::allocator<T>().deallocate(blocks[i], kBlockSize);
        blocks.clear();
    }

    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return blocks_.size();
    }

private:
    SpareBlocks() = default;

    std::mutex mutex_;
    std::vector<T*> blocks_;
};

template <class T, std::size_t kBlockSize = 64>
class BlockArena {
public:
    BlockArena() : spares_(SpareBlocks<T, kBlockSize>::Shared()) {}
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena() {
        Clear();
        spares_.Give(blocks_);
    }

    // An object made from the arguments (value-initialised without any) that
    // stays where it is until Clear.
    template <class... Args>
    T* Make(Args&&... args) {
        const std::size_t block = size_ / kBlockSize;
        if (block == blocks_.size()) blocks_.push_back(spares_.Take());
        T* const place = blocks_[block] + size_ % kBlockSize;
        T* object;
        // Aggregates are made with braces: not every compiler makes them from parentheses.
        if constexpr (std::is_constructible_v<T, Args...>) {
            object = std::construct_at(place, std::forward<Args>(args)...);
        } else {
            object = ::new (static_cast<void*>(place)) T{std::forward<Args>(args)...};
        }
        ++size_;
        return object;
    }

    // Destroys every object made; the blocks stay for the next ones.
    void Clear() {
        for (std::size_t i = 0; i < size_; ++i) std::destroy_at(blocks_[i / kBlockSize] + i % kBlockSize);
        size_ = 0;
    }

    std::size_t Size() const { return size_; }

private:
    SpareBlocks<T, kBlockSize>& spares_;
    std::vector<T*> blocks_;
    std::size_t size_ = 0;
};

}  // namespace mv
