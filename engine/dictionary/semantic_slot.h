#pragma once
// One semantic restriction of a translation. The layout is the one stored in
// compiled dictionary files (46 bytes).

#include <cstdint>

namespace mv {

struct SemanticSlot {
    static constexpr int kAtomCount = 10;
    static constexpr int kWordCount = 2;
    static constexpr int kWordSize = 12;
    static constexpr std::uint8_t kFlagBits = 0x07;  // 0 and 1: the word itself; 2: an argument

    std::uint8_t flags = 0;
    std::uint8_t spare = 0;
    // Ends at the first 0 or after ten; a negative code excludes the atom.
    std::int16_t atoms[kAtomCount] = {};
    // Ends at the first empty word.
    char words[kWordCount][kWordSize] = {};

    // Leaves an empty record; the flag bits above the three stay.
    void Clear();
    // Copies the three flag bits, the atom list and the word list.
    void Assign(const SemanticSlot& source);
    bool IsEmpty() const;
};

static_assert(sizeof(SemanticSlot) == 46, "the stored layout of a semantic slot");

}  // namespace mv
