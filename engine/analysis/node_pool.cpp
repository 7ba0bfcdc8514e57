/*
 * Hands out memory by advancing a fill position in the newest block of the in-use chain. When a
 * request does not fit, a block comes from the free chain or, if that is empty, from the heap.
 * ReleaseAll returns the blocks without running destructors for objects placed in them.
 */
#include "engine/analysis/node_pool.h"

#include <new>

#include "engine/translator/analysis_services.h"

namespace mv {

struct NodePool::Block {
    Block* next = nullptr;
    std::size_t fill = 0;
    alignas(kAlignment) std::byte data[kLargestRequest];
};

void* NodePool::Allocate(std::size_t bytes) {
    if (bytes > kLargestRequest) throw HitLimitException();
    // Rounding up keeps every later piece aligned: with an alignment of 16, 20 bytes become 32.
    bytes = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    if (bytes == 0) bytes = kAlignment;
    // Only the newest block is tried; space left in older ones stays unused until ReleaseAll.
    if (!inUse_ || inUse_->fill + bytes > kLargestRequest) {
        Block* block = free_;
        if (block) {
            free_ = block->next;
        } else {
            block = new Block;
        }
        block->fill = 0;
        block->next = inUse_;
        inUse_ = block;
    }
    void* piece = inUse_->data + inUse_->fill;
    inUse_->fill += bytes;
    return piece;
}

void NodePool::ReleaseAll(bool keep) {
    while (inUse_) {
        Block* block = inUse_;
        inUse_ = block->next;
        block->fill = 0;
        block->next = free_;
        free_ = block;
    }
    // Kept blocks serve later requests without new heap allocations.
    if (keep) return;
    while (free_) {
        Block* block = free_;
        free_ = block->next;
        delete block;
    }
}

std::size_t NodePool::BlocksInUse() const {
    std::size_t n = 0;
    for (const Block* block = inUse_; block; block = block->next) ++n;
    return n;
}

std::size_t NodePool::FreeBlocks() const {
    std::size_t n = 0;
    for (const Block* block = free_; block; block = block->next) ++n;
    return n;
}

}  // namespace mv
