#pragma once
// Selecting and applying transfer rules: every rule of a table, in order,
// whose prerequisites occur in the tree and whose option tests hold, is
// searched for in the tree and applied wherever its pattern matches.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generation/feature_tests.h"
#include "engine/generation/transfer/transfer_options.h"
#include "engine/generation/transfer/transfer_rule_table.h"

namespace mv {

struct GenerationNode;

// The 16384 bits of what occurs in a sentence's tree.
class SentenceFeatureSet {
public:
    void Clear() { bits_ = FeatureBitSet(kFeatureSetBits / 32); }
    bool IsSet(std::uint16_t bit) const { return IsBitSet(bit, bits_.Words()); }
    // Walks the word through both tries of the pair and sets the bits met.
    void AddWord(const AffixTrieSet& tries, std::string_view word) { LookupPrefixAndSuffixRules(tries, word, bits_); }
    // From here on, each bit newly set is appended to the list.
    void NoteNewBits(std::vector<std::uint16_t>* added) { bits_.NoteNewBits(added); }
    std::span<const std::uint32_t> Words() const { return bits_.Words(); }
    // The names of the node's semantic codes and of the codes they include.
    void AddSemanticNames(const GenerationNode& node, const AffixTrieSet& tries) { LookupSlotAffixRules(node, tries, bits_); }

private:
    FeatureBitSet bits_{kFeatureSetBits / 32};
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
