#pragma once
// The chart of one sentence: a triangular array of SpanCells, one per span
// of consecutive words. The word look-up seeds each cell with lexical
// Derivations; the chart parser replaces them with the cell's finished
// derivations grouped by key (CategoryGroup).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"

namespace mv {

struct ParseTreeNode;

// The cell of the span of length x+1 ending at word e (0-based); its first
// word is e-x.
constexpr std::size_t CellIndex(std::size_t x, std::size_t e) { return x + e * (e + 1) / 2; }
// The cell of the words first..last (inclusive).
constexpr std::size_t SpanCellIndex(std::size_t first, std::size_t last) { return CellIndex(last - first, last); }
constexpr std::size_t CellCount(std::size_t words) { return words * (words + 1) / 2; }

// Categories below this are parts of speech; from it up, the grammar's
// phrase and intermediate categories.
inline constexpr std::uint16_t kFirstPhraseCategory = 15000;
inline constexpr std::uint16_t kSentenceCategory = 42;

struct Derivation {
    // Flags.
    static constexpr std::uint8_t kAlternative = 0x01;  // while a cell is built: dead
    static constexpr std::uint8_t kMoreFollow = 0x02;
    static constexpr std::uint8_t kVariant = 0x04;
    static constexpr std::uint8_t kBuilt = 0x20;
    static constexpr std::uint8_t kAccepted = 0x40;  // tree extraction: in progress
    static constexpr std::uint8_t kMarkPreferred = 0x10;   // priority class 4 or 1
    static constexpr std::uint8_t kMarkRestricted = 0x80;  // priority class 5 or 2
    static constexpr std::uint8_t kMarks = kMarkPreferred | kMarkRestricted;
    // Link bytes; any other value is the split of a binary derivation.
    static constexpr std::uint8_t kLexical = 254;
    static constexpr std::uint8_t kUnary = 255;
    static constexpr std::uint16_t kNoLink = 0xFFFF;
    static constexpr std::uint16_t kCommaCheckedRule = 0x8000;

    std::uint16_t category = 0;
    // Offset of its FeatureString in the cell's store; 0 = none.
    std::uint16_t features = 0;
    std::uint8_t flags = 0;
    std::uint8_t link = 0;
    // Lexical: the index of the reading in the analysis's reading table.
    std::uint16_t firstLink = 0;
    std::uint16_t secondLink = 0;
    std::uint16_t rule = 0;
    float score = 0.0f;

    // category*2 + variant bit.
    std::uint32_t Key() const { return std::uint32_t{category} * 2u + ((flags & kVariant) ? 1u : 0u); }
    bool IsLexical() const { return link == kLexical; }
};

// One record per key of a finished cell, ascending; ended by key 0xFFFF.
struct CategoryGroup {
    static constexpr std::uint16_t kEnd = 0xFFFF;
    static constexpr std::uint8_t kLive = 0x01;

    std::uint16_t key = kEnd;
    std::uint16_t count = 0;
    std::uint16_t features = 0;
    std::uint8_t flags = 0;
    // The group's entry heads in the cell's heads array.
    std::uint16_t firstHead = 0;
    std::uint16_t headCount = 0;
};

class SpanCell {
public:
    // First flags byte.
    static constexpr std::uint8_t kCapitalInitial = 0x01;
    static constexpr std::uint8_t kCapitalAmidLowerCase = 0x02;
    static constexpr std::uint8_t kUpperCaseKeyMatched = 0x04;
    static constexpr std::uint8_t kLowerCaseKeyMatched = 0x08;
    static constexpr std::uint8_t kMarkedSpan = 0x10;
    static constexpr std::uint8_t kIsland = 0x20;
    static constexpr std::uint8_t kSealed = 0x40;
    static constexpr std::uint8_t kClauseIsland = 0x80;
    // Second flags byte.
    static constexpr std::uint8_t kUsedFallback = 0x01;
    static constexpr std::uint8_t kForcedPriorityFour = 0x02;
    static constexpr std::uint8_t kHasPriorityFour = 0x04;
    static constexpr std::uint8_t kHasStartLiteral = 0x08;
    static constexpr std::uint8_t kHasEndLiteral = 0x10;
    static constexpr std::uint8_t kHyphenGroupGap = 0x20;
    // The look-up grows a cell's array by this many records.
    static constexpr std::uint16_t kGrowth = 30;

    SpanCell() = default;
    ~SpanCell() { FreeDerivations(); }
    SpanCell(const SpanCell&) = delete;
    SpanCell& operator=(const SpanCell&) = delete;
    SpanCell(SpanCell&& other) noexcept;
    SpanCell& operator=(SpanCell&& other) noexcept;

    // While capacity is not 0 the array is the cell's own (the look-up's);
    // the parser's finished arrays live in the analysis's pool with
    // capacity 0.
    Derivation* derivations = nullptr;
    std::uint16_t capacity = 0;
    std::uint16_t count = 0;
    // FeatureString texts addressed by 16-bit offset; the first at 2.
    std::uint8_t* featureStore = nullptr;
    std::uint16_t featureCapacity = 0;
    std::uint16_t featureUsed = 0;
    CategoryGroup* groups = nullptr;
    // Ascending, the derivations that begin a packed entry (the others are
    // the entries' alternatives, which no rule combines); with the groups.
    std::uint16_t* heads = nullptr;
    ParseTreeNode* trees = nullptr;
    std::uint16_t coverCost = 0;
    std::uint16_t coverSplit = 0;
    // Look-up data: the restricted reading (priority class 2 or 5).
    std::optional<FinePOS_EX> restrictedReading;
    // Kind in the low byte, the setting's flag byte in the high byte.
    std::uint16_t setPOSType = 0;
    std::vector<FinePOS_EX> setPOSFallbackReadings;
    std::uint8_t flags = 0;
    std::uint8_t flags2 = 0;

    // Appends a zeroed derivation to the cell's own array.
    Derivation& AppendDerivation();
    void RemoveDerivation(std::size_t index);
    // Trims the cell's own array to its count (room for one at least).
    void ShrinkToCount();
    // Frees the cell's own array; a pool array is only forgotten.
    void FreeDerivations();
    // No derivations (the array is zeroed and kept), no restricted reading.
    void ClearReadings();
    void FreeFeatureStore();

    // Over the derivations.
    Derivation* begin() { return derivations; }
    Derivation* end() { return derivations + count; }
    const Derivation* begin() const { return derivations; }
    const Derivation* end() const { return derivations + count; }
};

}  // namespace mv
