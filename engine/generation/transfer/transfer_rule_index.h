#pragma once
// Which categories the first node of each transfer rule can have, worked out
// once per table from the rule's category tests, so that a sentence searches
// only for the rules whose first node can occur in its tree, and only at the
// nodes that can be that first node. The rules still run in table order.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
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
        return rule < first_.size() && first_[rule] ? &*first_[rule] : nullptr;
    }
    // The first semantic code a code test names, parsed once rather than at every node tried.
    int SemanticTestCode(std::size_t item) const { return item < semanticCodes_.size() ? semanticCodes_[item] : 0; }
    // Per option, the values the rule's option words allow (0: any); null when the rule has no option words.
    const std::array<std::uint32_t, 30>* AllowedOptionValues(std::size_t rule) const {
        return rule < allowed_.size() && allowed_[rule] ? &*allowed_[rule] : nullptr;
    }

private:
    std::vector<std::optional<CategorySet>> first_;
    std::vector<std::int16_t> semanticCodes_;  // per item
    std::vector<std::optional<std::array<std::uint32_t, 30>>> allowed_;
};

}  // namespace mv
