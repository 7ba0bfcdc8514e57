#pragma once
// A pool of large blocks handed out in pieces and given back all at once.
// Blocks in use and free blocks form two singly linked chains; a block
// keeps its fill position after its link.

#include <cstddef>
#include <cstdint>

namespace mv {

class NodePool {
public:
    static constexpr std::size_t kBlockSize = 262136;
    // The most one request may take.
    static constexpr std::size_t kLargestRequest = 262128;
    // Pieces are aligned for any object holding pointers.
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);

    NodePool() = default;
    ~NodePool() { ReleaseAll(false); }
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // A piece of at least `bytes` bytes, valid until ReleaseAll. A request
    // above kLargestRequest throws HitLimitException.
    void* Allocate(std::size_t bytes);
    template <class T>
    T* AllocateArray(std::size_t count) {
        return static_cast<T*>(Allocate(count * sizeof(T)));
    }

    // Every block in use goes to the free chain; without `keep` the free
    // blocks are freed as well.
    void ReleaseAll(bool keep);

    std::size_t BlocksInUse() const;
    std::size_t FreeBlocks() const;

private:
    struct Block;

    Block* inUse_ = nullptr;
    Block* free_ = nullptr;
};

}  // namespace mv
