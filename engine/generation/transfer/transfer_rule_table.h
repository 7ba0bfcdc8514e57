#pragma once
// The compiled transfer rules: rules of pattern elements, elements of items
// (node tests and actions), and the affix tries whose bits tell, before a
// rule is tried, whether the words and categories it needs occur at all.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/generation/feature_tests.h"

namespace mv {

class TransferRuleIndex;

// Rule flags.
inline constexpr std::uint8_t kRuleDesu = 0x01;
inline constexpr std::uint8_t kRuleDa = 0x02;
inline constexpr std::uint8_t kRuleDearu = 0x04;
inline constexpr std::uint8_t kRuleMode0 = 0x08;
inline constexpr std::uint8_t kRuleMode1 = 0x10;
inline constexpr std::uint8_t kRulePostOrder = 0x40;

// Item flags.
inline constexpr std::uint8_t kItemAction = 0x01;
inline constexpr std::uint8_t kItemInsertAfter = 0x02;
inline constexpr std::uint8_t kItemInsertBefore = 0x04;

struct TransferRule {
    std::uint32_t firstElement = 0;
    std::uint16_t ruleNumber = 0;
    std::uint8_t elementCount = 0;
    std::uint8_t ruleFlags = 0;
    std::array<std::uint16_t, 10> optionWords{};  // W8, W10, ... W26
    std::uint32_t optionBytes = 0;                // W28
    std::array<std::uint16_t, 10> prerequisites{};  // ends at the first 0
};

struct RuleElement {
    std::uint32_t firstItem = 0;
    std::uint8_t itemCount = 0;
    std::uint8_t flags = 0;  // bits 0-1 search mode, bits 2-3 overlap mark

    int SearchMode() const { return flags & 0x03; }
    int OverlapMark() const { return (flags >> 2) & 0x03; }
};

struct RuleItem {
    std::string text;         // Shift-JIS
    std::string secondText;   // kinds 12, 19 and 27 of actions
    std::uint32_t secondValue = 0;  // feature string number of kind 2
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    std::uint16_t navigation = 0;  // bits 0-2 mode, bits 3-7 signed offset

    bool IsAction() const { return (flags & kItemAction) != 0; }
    int NavigationMode() const { return navigation & 0x07; }
    int NavigationOffset() const {
        int k = (navigation >> 3) & 0x1F;
        return k >= 16 ? k - 32 : k;
    }
};

// The trie pairs of the sentence feature set.
enum TransferTrieSet : int {
    kTrieSemanticNames = 0,
    kTrieCategories = 1,
    kTrieEntryKeys = 2,
    kTrieBaseFormKeys = 3,
    kTrieJapaneseCategories = 4,
    kTrieTexts = 5,
    kTrieSetCount = 6,
};

inline constexpr std::size_t kFeatureSetBits = 16384;

class TransferRuleTable {
public:
    // Throws MalformedTable unless every index, count, text and trie link is in range.
    static TransferRuleTable Load(std::span<const unsigned char> bytes);

    std::span<const RuleElement> Elements(const TransferRule& rule) const {
        return std::span<const RuleElement>(elements).subspan(rule.firstElement, rule.elementCount);
    }
    std::span<const RuleItem> Items(const RuleElement& element) const {
        return std::span<const RuleItem>(items).subspan(element.firstItem, element.itemCount);
    }

    std::vector<TransferRule> rules;
    std::uint32_t scanLimit = 0;  // rules from here on concern numbers
    std::vector<RuleElement> elements;
    std::vector<RuleItem> items;
    std::array<AffixTrieSet, kTrieSetCount> tries;
    // Built by Load; a table put together by hand has none.
    std::shared_ptr<const TransferRuleIndex> index;
};

// The rules compiled into the program from data/transfer.
const TransferRuleTable& BuiltInTransferRules();

}  // namespace mv
