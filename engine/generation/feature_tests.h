#pragma once
// Small tests the transfer rules and particle rules lean on: bits of a
// feature bit set, whether a semantic record holds a semantic code (itself or
// through the codes it includes), and the affix tries that turn the beginning
// and end of a word into bits.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/analysis/grammar_tables.h"
#include "engine/dictionary/semantic_slot.h"

namespace mv {

struct GenerationNode;

// Bit b lies in word b / 32 at position b % 32 (b as an unsigned 16-bit number).
class FeatureBitSet {
public:
    explicit FeatureBitSet(std::size_t wordCount = 0) : words_(wordCount, 0u) {}

    // Sets bit b counted from word `wordOffset`; bits past the end are ignored.
    void Set(std::uint16_t bit, std::uint16_t wordOffset = 0);
    std::span<const std::uint32_t> Words() const { return words_; }
    std::span<std::uint32_t> Words() { return words_; }
    // While set, each bit newly set is appended to the list (its number from word 0).
    void NoteNewBits(std::vector<std::uint16_t>* added) { added_ = added; }

private:
    std::vector<std::uint32_t> words_;
    std::vector<std::uint16_t>* added_ = nullptr;
};

// False for a bit past the end of the words.
bool IsBitSet(std::uint16_t bit, std::span<const std::uint32_t> words);

// The semantic code table of the grammar: each code's name and the codes it
// lists among its members (a relation with indirect flag 0 includes its code).
struct SemanticCodeTableView {
    std::span<const SemanticCodeRecord> codes;
    std::span<const SemanticRelation> relations;

    bool HasCode(int code) const { return code >= 0 && static_cast<std::size_t>(code) < codes.size(); }
    std::string_view Name(int code) const;
    // The code's member records; empty for a code outside the table or one
    // whose records lie outside the relation list.
    std::span<const SemanticRelation> Members(int code) const;
    // `member` is listed among code's members with flag 0.
    bool Includes(int code, int member) const;
};

// The engine's own table (the English grammar's).
SemanticCodeTableView EngineSemanticCodes();

// Whether the record holds the code, directly or through a code that
// includes it. A negative code is negated: true exactly when not found. With
// checkFlags, a record with flag bits 1 and 2 both set never matches.
bool FeatureRecordHasCode(const SemanticSlot& record, std::int16_t code, bool checkFlags,
                          const SemanticCodeTableView& table);
bool FeatureRecordHasCode(const SemanticSlot& record, std::int16_t code, bool checkFlags);

// FeatureRecordHasCode on the node's first semantic slot, without the flag test.
bool SlotHasFeature(const GenerationNode& node, std::int16_t code, const SemanticCodeTableView& table);
bool SlotHasFeature(const GenerationNode& node, std::int16_t code);

// ---- affix tries ----------------------------------------------------------

// One trie node as stored (10 bytes). Children are consecutive in the node
// array, sorted by character in descending byte order.
struct AffixTrieNode {
    std::uint8_t character = 0;
    std::uint8_t spare = 0;
    std::uint16_t wholeWordCode = 0;  // bit set when the word ends here; 0 = none
    std::uint16_t passCode = 0;       // bit set when the walk passes here; 0 = none
    std::uint16_t childCount = 0;
    std::uint16_t firstChild = 0;     // index in the node array
};
static_assert(sizeof(AffixTrieNode) == 10, "the stored layout of a trie node");

struct AffixTrie {
    std::vector<AffixTrieNode> nodes;
    AffixTrieNode root;
    std::uint16_t wordOffset = 0;  // first bit-set word that this trie's codes address
};

// The beginning-of-word trie walks the word forward; the end-of-word trie
// walks it backward from its last byte.
struct AffixTrieSet {
    AffixTrie prefix;
    AffixTrie suffix;
};

// Sets the pass bits of every node the walks go through and the whole-word
// bit of a node where the word is used up. A child range outside the node
// array ends the walk.
void LookupPrefixAndSuffixRules(const AffixTrieSet& tries, std::string_view word, FeatureBitSet& bits);

// Looks up the name of each code of the node's first semantic slot and the
// names of the codes each one includes.
void LookupSlotAffixRules(const GenerationNode& node, const AffixTrieSet& tries, FeatureBitSet& bits,
                          const SemanticCodeTableView& table);
void LookupSlotAffixRules(const GenerationNode& node, const AffixTrieSet& tries, FeatureBitSet& bits);

// Builds a trie in the stored layout from affixes. For the end-of-word trie,
// give the affix as written ("ing"); it is stored from its last byte.
class AffixTrieBuilder {
public:
    explicit AffixTrieBuilder(bool fromEnd) : fromEnd_(fromEnd) {}

    // passCodes[i] is the pass code of the affix's i-th stored byte (missing
    // entries are 0); wholeWordCode goes on its last node.
    void Add(std::string_view affix, std::span<const std::uint16_t> passCodes, std::uint16_t wholeWordCode);

    // Throws std::length_error when the trie needs more than 65535 nodes.
    AffixTrie Build(std::uint16_t wordOffset) const;

private:
    struct Node {
        std::uint8_t character = 0;
        std::uint16_t wholeWordCode = 0;
        std::uint16_t passCode = 0;
        std::vector<int> children;
    };
    int Child(int node, std::uint8_t character);

    bool fromEnd_;
    std::vector<Node> nodes_{Node{}};
};

}  // namespace mv
