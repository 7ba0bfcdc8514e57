/*
 * Hands out text storage by first fit from the free chunks, adding a block when none is large
 * enough; single strings are never given back.
 */
#include "engine/pipeline/wide_string_pool.h"

namespace mv {

char16_t* WideStringPool::Allocate(std::size_t count) {
    for (auto chunk = free_.begin(); chunk != free_.end(); ++chunk) {
        if (chunk->count < count) {
            continue;
        }
        char16_t* text = chunk->text;
        if (chunk->count - count <= 2) {
            // Too small a rest to be worth keeping.
            free_.erase(chunk);
        } else {
            chunk->text += count;
            chunk->count -= count;
        }
        return text;
    }
    // A request of 16,382 units or more gets a block of exactly its size. At 16,381 a normal block
    // is made and its last 3 units become a free chunk.
    std::size_t size = count + 2 > kBlockUnits - 1 ? count : kBlockUnits;
    blocks_.push_back(Block{std::make_unique<char16_t[]>(size == 0 ? 1 : size), size});
    char16_t* text = blocks_.back().units.get();
    if (size > count) {
        free_.push_back(Chunk{text + count, size - count});
    }
    return text;
}

void WideStringPool::FreeAll() {
    free_.clear();
    blocks_.clear();
}

std::vector<std::size_t> WideStringPool::BlockSizes() const {
    std::vector<std::size_t> sizes;
    sizes.reserve(blocks_.size());
    for (const Block& block : blocks_) {
        sizes.push_back(block.count);
    }
    return sizes;
}

}  // namespace mv
