#pragma once
// Which categories the first node of each transfer rule can have, worked out
// once per table from the rule's category tests, so that a sentence searches
// only for the rules whose first node can occur in its tree, and only at the
// nodes that can be that first node. The rules still run in table order.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace mv {

class TransferRuleTable;

// A set of categories, by slot: each named category has its own slot, every
// code without a name (they all read as "<<BAD>>") shares the last one.
class CategorySet {
public:
    static std::size_t SlotCount() { return CodeSlots().size() + 1; }
    static std::size_t SlotOf(std::int32_t code) {
        const std::vector<std::uint16_t>& slots = CodeSlots();
        return code >= 0 && static_cast<std::size_t>(code) < slots.size() ? slots[static_cast<std::size_t>(code)]
                                                                            : slots.size();
    }

    CategorySet() : words_((SlotCount() + 63) / 64, 0) {}

    void Clear() { std::fill(words_.begin(), words_.end(), 0); }
    void Add(std::size_t slot) { words_[slot / 64] |= std::uint64_t{1} << (slot % 64); }
    bool Has(std::size_t slot) const { return (words_[slot / 64] >> (slot % 64)) & 1u; }
    bool Intersects(const CategorySet& other) const;
    // Keeps only the slots the other set has too.
    void IntersectWith(const CategorySet& other);

private:
    // Per code of the name table: its own slot, or the shared one when it has no name.
    static const std::vector<std::uint16_t>& CodeSlots();

    std::vector<std::uint64_t> words_;
};

class TransferRuleIndex {
public:
    explicit TransferRuleIndex(const TransferRuleTable& table);

    // The categories the rule's first node may have; null when any will do.
    const CategorySet* FirstCategories(std::size_t rule) const {
        return rule < first_.size() && first_[rule] >= 0 ? &categoryTests_[static_cast<std::size_t>(first_[rule])]
                                                         : nullptr;
    }
    // Whether the rule's first node may have the Japanese category (its
    // conjugation class tests worked out once per code).
    bool FirstMayHaveJapaneseCategory(std::size_t rule, std::int32_t code) const {
        if (rule >= firstJapanese_.size() || firstJapanese_[rule].empty()) return true;
        const std::size_t slot = JapaneseSlotOf(code);
        return (firstJapanese_[rule][slot / 64] >> (slot % 64)) & 1u;
    }
    // Whether the element has a test of kind 23 (it sees the nodes other searches pass over).
    bool SeesSkip(std::size_t element) const { return element < seesSkip_.size() && seesSkip_[element]; }
    // Whether the category test accepts the code, from the categories its pattern
    // accepts (worked out once per pattern); nullopt for an item that is no such test.
    std::optional<bool> CategoryTestHolds(std::size_t item, std::int32_t code) const {
        if (item >= categoryTestOf_.size() || categoryTestOf_[item] < 0) return std::nullopt;
        return categoryTests_[static_cast<std::size_t>(categoryTestOf_[item])].Has(CategorySet::SlotOf(code));
    }
    // The first semantic code a code test names, parsed once rather than at every node tried.
    int SemanticTestCode(std::size_t item) const { return item < semanticCodes_.size() ? semanticCodes_[item] : 0; }
    // Per option, the values the rule's option words allow (0: any); null when the rule has no option words.
    const std::array<std::uint32_t, 30>* AllowedOptionValues(std::size_t rule) const {
        return rule < allowedOf_.size() && allowedOf_[rule] >= 0
                   ? &allowedSets_[static_cast<std::size_t>(allowedOf_[rule])]
                   : nullptr;
    }
    // Adds to the rule mask (one bit per rule) every rule without
    // prerequisites and every rule whose first prerequisite is set in the
    // sentence's feature words: the only rules that can apply to it.
    void AddCandidates(std::vector<std::uint64_t>& mask, std::span<const std::uint32_t> features) const {
        mask.resize(unconditional_.size(), 0);
        for (std::size_t w = 0; w < mask.size(); ++w) mask[w] |= unconditional_[w];
        for (std::size_t k = 0; k < keyBits_.size(); ++k) {
            const std::uint16_t bit = keyBits_[k];
            if (bit / 32u < features.size() && (features[bit / 32u] >> (bit % 32u)) & 1u) AddKeyedRules(mask, k);
        }
    }
    // Adds the rules whose first prerequisite is the bit, newly set.
    void AddCandidatesOf(std::uint16_t bit, std::vector<std::uint64_t>& mask) const {
        if (const auto at = keyOfBit_.find(bit); at != keyOfBit_.end()) AddKeyedRules(mask, at->second);
    }

private:
    // Each named Japanese category its own slot, every other code the last one.
    static std::size_t JapaneseSlotOf(std::int32_t code);

    // Per rule: its first node's set in categoryTests_, -1 when any will do.
    std::vector<std::int32_t> first_;
    std::vector<std::vector<std::uint64_t>> firstJapanese_;  // empty: any
    std::vector<std::int16_t> semanticCodes_;  // per item
    // Per pattern, then the intersections of several tests of a first node.
    std::vector<CategorySet> categoryTests_;
    std::vector<std::int32_t> categoryTestOf_; // per item: its pattern's set, -1 when no category test
    std::vector<bool> seesSkip_;               // per element
    // Per rule: its option values in allowedSets_, -1 when it has no option
    // words (most rules: a small index each keeps the scan's reads close).
    std::vector<std::int32_t> allowedOf_;
    std::vector<std::array<std::uint32_t, 30>> allowedSets_;
    // Rules by their first prerequisite: the bits, and per bit a rule mask.
    std::vector<std::uint16_t> keyBits_;
    std::vector<std::uint64_t> keyedRules_;
    std::vector<std::uint64_t> unconditional_;
    std::unordered_map<std::uint16_t, std::size_t> keyOfBit_;

    void AddKeyedRules(std::vector<std::uint64_t>& mask, std::size_t key) const {
        const std::uint64_t* rules = &keyedRules_[key * unconditional_.size()];
        for (std::size_t w = 0; w < mask.size(); ++w) mask[w] |= rules[w];
    }
};

}  // namespace mv
