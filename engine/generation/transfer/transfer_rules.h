#pragma once
// Selecting and applying transfer rules: every rule of a table, in order,
// whose prerequisites occur in the tree and whose option tests hold, is
// searched for in the tree and applied wherever its pattern matches.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/generation/transfer/transfer_options.h"
#include "engine/generation/transfer/transfer_rule_table.h"

namespace mv {

struct GenerationNode;

// The 16384 bits of what occurs in a sentence's tree.
class SentenceFeatureSet {
public:
    void Clear() { words_.fill(0); }
    void Set(std::uint32_t bit) {
        if (bit < kFeatureSetBits) words_[bit / 32] |= 1u << (bit % 32);
    }
    bool IsSet(std::uint32_t bit) const { return bit < kFeatureSetBits && (words_[bit / 32] >> (bit % 32)) & 1u; }
    // Walks the word through both tries of the pair and sets the bits met.
    void AddWord(const AffixTriePair& tries, std::string_view word);

private:
    std::array<std::uint32_t, kFeatureSetBits / 32> words_{};
};

// Pattern match of the node tests: "*rest" matches values ending with rest;
// otherwise byte by byte, where a "*" in the text accepts the rest.
bool MatchesNamePattern(std::string_view text, std::string_view value);
// Positional match of a feature string.
bool MatchesFeaturePositions(std::string_view text, std::string_view features);
// "*" any run, "?" any one character, "\" quotes; Shift-JIS aware.
bool MatchesGlob(std::string_view glob, std::string_view value);
// The value rewritten by the template when it matches the glob, else the value.
std::string PatternReplace(std::string_view glob, std::string_view templateText, std::string_view value);

bool TreeHasNumberCategory(const GenerationNode* root);

// Runs the table's first recordCount rules (stopping at scanLimit unless the
// tree has a number category); returns the number of records examined.
std::size_t SelectRulesFromTable(GenerationNode* root, bool singleElementOnly, const TransferRuleTable& table,
                                 std::size_t recordCount, std::size_t scanLimit, const TransferOptions& options);

// The built-in table with its own scan limit.
std::size_t SelectTransferRules(GenerationNode* root, const TransferOptions& options, bool singleElementOnly);

}  // namespace mv
