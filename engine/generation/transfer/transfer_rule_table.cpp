/*
 * Turns the compiled rule bytes into a TransferRuleTable and refuses data whose links lead outside
 * their tables. The records are read strictly in file order: header, rules, elements, items, trie
 * sets, trie nodes, string pool. Since the pool comes last, text offsets are put aside and
 * resolved at the end. Later code indexes rules, elements, items and tries without checking again,
 * so the range checks here are what it relies on.
 */
#include "engine/generation/transfer/transfer_rule_table.h"

#include <string>

#include "engine/generation/transfer/compiled_table_reader.h"
#include "engine/generation/transfer/transfer_rule_index.h"

namespace mv {

std::span<const unsigned char> BuiltInTransferRuleBytes();

namespace {

constexpr std::string_view kMagic = "MVTR";
constexpr std::uint16_t kVersion = 1;
// Record sizes in bytes, which must equal what Load reads per record. A rule is 4 + 2 + 1 + 1 + 20
// + 4 + 20 = 52, an item 4 + 4 + 1 + 1 + 2 = 12.
constexpr std::size_t kRuleSize = 52;
constexpr std::size_t kElementSize = 8;
constexpr std::size_t kItemSize = 12;
constexpr std::size_t kTrieSetSize = 20;
constexpr std::size_t kTrieNodeSize = 10;
constexpr std::uint8_t kFeatureKind = 2;

// For these actions secondValue is an offset into the string pool; for kind 2 it is a feature
// string number. The IsAction test matters because a test item of kind 12 has no second text.
bool UsesSecondText(const RuleItem& item) {
    return item.IsAction() && (item.kind == 12 || item.kind == 19 || item.kind == 27);
}

// The text at an offset of the string pool; it must end inside the pool.
std::string PoolText(CompiledTableReader& reader, std::span<const unsigned char> pool, std::uint32_t offset) {
    // An offset equal to the pool's size is refused as well, since even an empty text needs its
    // closing zero byte.
    if (offset >= pool.size()) reader.Fail("a text offset past the string pool");
    std::size_t end = offset;
    while (end < pool.size() && pool[end] != 0) ++end;
    if (end == pool.size()) reader.Fail("a text runs past the string pool");
    return std::string(reinterpret_cast<const char*>(pool.data()) + offset, end - offset);
}

// Runs before the caller takes the trie's first node as its root, so an empty trie is caught in
// time.
void CheckTrie(CompiledTableReader& reader, const AffixTrie& trie) {
    if (trie.nodes.empty()) reader.Fail("a trie without its root");
    if (trie.wordOffset >= kFeatureSetBits / 32) reader.Fail("a trie's word offset past the feature set");
    for (const AffixTrieNode& node : trie.nodes) {
        // Child positions count from the trie's own first node, not from the shared node table.
        // Position 0 is the root, which cannot be a child.
        if (node.childCount != 0 &&
            (node.firstChild == 0 || node.firstChild + static_cast<std::size_t>(node.childCount) > trie.nodes.size())) {
            reader.Fail("a trie node's children past its trie");
        }
        for (std::uint16_t code : {node.wholeWordCode, node.passCode}) {
            // The offset counts 32-bit words of the feature set: with offset 511, the highest
            // allowed, codes 0 to 31 fit and 32 would be bit 16384, one too many.
            if (trie.wordOffset * 32u + code >= kFeatureSetBits) reader.Fail("a trie code past the feature set");
        }
    }
}

}  // namespace

TransferRuleTable TransferRuleTable::Load(std::span<const unsigned char> bytes) {
    CompiledTableReader reader(bytes, "transfer rules");
    reader.ExpectMagic(kMagic, kVersion);
    std::uint16_t trieSets = reader.U16();
    std::uint32_t ruleCount = reader.U32();
    std::uint32_t scanLimit = reader.U32();
    std::uint32_t elementCount = reader.U32();
    std::uint32_t itemCount = reader.U32();
    std::uint32_t stringBytes = reader.U32();
    std::uint32_t trieNodeCount = reader.U32();
    if (trieSets != kTrieSetCount) reader.Fail("unexpected number of trie sets");
    if (scanLimit > ruleCount) reader.Fail("the scan limit is past the last rule");

    TransferRuleTable table;
    table.scanLimit = scanLimit;
    // The room for all records is checked before the resize, so a count larger than the data can
    // hold is refused before memory is taken for it.
    reader.NeedRecords(ruleCount, kRuleSize);
    table.rules.resize(ruleCount);
    for (TransferRule& rule : table.rules) {
        rule.firstElement = reader.U32();
        rule.ruleNumber = reader.U16();
        rule.elementCount = reader.U8();
        rule.ruleFlags = reader.U8();
        for (auto& word : rule.optionWords) word = reader.U16();
        rule.optionBytes = reader.U32();
        for (auto& bit : rule.prerequisites) bit = reader.U16();
        // Comparing firstElement first keeps the subtraction from wrapping below 0. With 100
        // elements, a rule starting at 98 may have 2 but not 3. A rule without elements is refused
        // because matching reads element 0.
        if (rule.elementCount == 0 || rule.firstElement > elementCount ||
            rule.elementCount > elementCount - rule.firstElement) {
            reader.Fail("rule " + std::to_string(rule.ruleNumber) + ": elements past the element table");
        }
        for (std::uint16_t bit : rule.prerequisites) {
            if (bit >= kFeatureSetBits) reader.Fail("a prerequisite bit past the feature set");
        }
    }
    reader.NeedRecords(elementCount, kElementSize);
    table.elements.resize(elementCount);
    for (RuleElement& element : table.elements) {
        element.firstItem = reader.U32();
        element.itemCount = reader.U8();
        element.flags = reader.U8();
        // Two unused bytes that fill the record up to 8.
        reader.U16();
        if (element.firstItem > itemCount || element.itemCount > itemCount - element.firstItem) {
            reader.Fail("an element's items past the item table");
        }
    }
    reader.NeedRecords(itemCount, kItemSize);
    std::vector<std::uint32_t> textOffsets(itemCount);
    table.items.resize(itemCount);
    for (std::size_t i = 0; i < itemCount; ++i) {
        RuleItem& item = table.items[i];
        textOffsets[i] = reader.U32();
        item.secondValue = reader.U32();
        item.flags = reader.U8();
        item.kind = reader.U8();
        item.navigation = reader.U16();
        // ApplyAction and MatchItem use this number to pick one of a node's feature strings, so it
        // must be 0, 1 or 2.
        if (item.kind == kFeatureKind && item.secondValue > 2) reader.Fail("a feature string number past 2");
    }
    reader.NeedRecords(kTrieSetCount, kTrieSetSize);
    struct TrieSpan {
        std::uint32_t first, count;
        std::uint16_t offset;
    };
    // Two spans for each set, the prefix trie at the even position and the suffix trie after it;
    // the loop below tells them apart by s % 2.
    std::array<TrieSpan, kTrieSetCount * 2> spans{};
    for (int set = 0; set < kTrieSetCount; ++set) {
        spans[2 * set].first = reader.U32();
        spans[2 * set].count = reader.U32();
        spans[2 * set + 1].first = reader.U32();
        spans[2 * set + 1].count = reader.U32();
        spans[2 * set].offset = reader.U16();
        spans[2 * set + 1].offset = reader.U16();
    }
    reader.NeedRecords(trieNodeCount, kTrieNodeSize);
    std::vector<AffixTrieNode> nodes(trieNodeCount);
    for (AffixTrieNode& node : nodes) {
        node.character = reader.U8();
        node.spare = reader.U8();
        node.wholeWordCode = reader.U16();
        node.passCode = reader.U16();
        node.childCount = reader.U16();
        node.firstChild = reader.U16();
    }
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const TrieSpan& span = spans[s];
        if (span.first > trieNodeCount || span.count > trieNodeCount - span.first) reader.Fail("a trie past the node table");
        AffixTrie& trie = s % 2 == 0 ? table.tries[s / 2].prefix : table.tries[s / 2].suffix;
        // Each trie gets its own copy of its nodes, which makes its child positions start at 0.
        trie.nodes.assign(nodes.begin() + span.first, nodes.begin() + span.first + span.count);
        trie.wordOffset = span.offset;
        CheckTrie(reader, trie);
        trie.root = trie.nodes.front();
    }
    // The pool must fill the rest of the data exactly, so both missing and left-over bytes are
    // refused.
    if (reader.Remaining() != stringBytes) reader.Fail("the string pool's size does not match");
    std::span<const unsigned char> pool = reader.Take(stringBytes);
    for (std::size_t i = 0; i < itemCount; ++i) {
        RuleItem& item = table.items[i];
        item.text = PoolText(reader, pool, textOffsets[i]);
        if (UsesSecondText(item)) item.secondText = PoolText(reader, pool, item.secondValue);
    }
    // Built last because it reads the item texts. It holds positions and no pointers into the
    // table, so it stays right when the table is moved, but not when its rules are changed.
    table.index = std::make_shared<const TransferRuleIndex>(table);
    return table;
}

const TransferRuleTable& BuiltInTransferRules() {
    // Loaded on the first call and kept. If Load throws, the next call tries again.
    static const TransferRuleTable table = TransferRuleTable::Load(BuiltInTransferRuleBytes());
    return table;
}

}  // namespace mv
