#pragma once
// Objects of one type made in blocks and destroyed all together: what an
// analysis makes by the thousand per sentence costs one allocation per block
// instead of one per object, and a cleared arena reuses its blocks.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace mv {

template <class T, std::size_t kBlockSize = 64>
class BlockArena {
public:
    BlockArena() = default;
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    ~BlockArena() {
        Clear();
        for (T* block : blocks_) std::allocator<T>().deallocate(block, kBlockSize);
    }

    // An object made from the arguments (value-initialised without any) that
    // stays where it is until Clear.
    template <class... Args>
    T* Make(Args&&... args) {
        const std::size_t block = size_ / kBlockSize;
        if (block == blocks_.size()) blocks_.push_back(std::allocator<T>().allocate(kBlockSize));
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
    std::vector<T*> blocks_;
    std::size_t size_ = 0;
};

}  // namespace mv
