#pragma once
// Storage for many small NUL-terminated wide strings that live as long as
// their owner: carved from 16,384-unit blocks and freed all together.

#include <cstddef>
#include <memory>
#include <vector>

namespace mv {

class WideStringPool {
public:
    static constexpr std::size_t kBlockUnits = 16384;

    struct Chunk {
        char16_t* text;
        std::size_t count;
    };

    WideStringPool() = default;
    WideStringPool(const WideStringPool&) = delete;
    WideStringPool& operator=(const WideStringPool&) = delete;

    // Room for count units; valid until FreeAll or destruction.
    char16_t* Allocate(std::size_t count);
    void FreeAll();

    // For inspection: the size of every block, in allocation order, and the
    // free chunks in the order they were made.
    std::vector<std::size_t> BlockSizes() const;
    const std::vector<Chunk>& FreeChunks() const { return free_; }

private:
    struct Block {
        std::unique_ptr<char16_t[]> units;
        std::size_t count;
    };
    std::vector<Block> blocks_;
    std::vector<Chunk> free_;
};

}  // namespace mv
