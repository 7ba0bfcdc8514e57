/*
 * Turns words and semantic codes into yes/no answers and feature bits. A word is walked through a
 * prefix trie from its front and a suffix trie from its back, and the codes met on the way are set
 * in one shared bit set, each trie addressing its own range of words. Semantic slots feed the same
 * walk through the names of their codes and of the codes these include. The builder lays tries out
 * in the order the walk relies on, so the two must change together.
 */
#include "engine/generation/feature_tests.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "engine/generation/generation_node.h"

namespace mv {

void FeatureBitSet::Set(std::uint16_t bit, std::uint16_t wordOffset) {
    // Bit 37 with offset 2 lands in word 2 + 1 = 3 at position 5, and is noted as number 3 * 32 +
    // 5 = 101.
    const std::size_t word = static_cast<std::size_t>(wordOffset) + bit / 32u;
    if (word >= words_.size()) return;
    const std::uint32_t mask = 1u << (bit % 32u);
    // Tested before the word is changed, so a bit that was already set is not noted again.
    if (added_ != nullptr && (words_[word] & mask) == 0)
        added_->push_back(static_cast<std::uint16_t>(word * 32u + bit % 32u));
    words_[word] |= mask;
}

bool IsBitSet(std::uint16_t bit, std::span<const std::uint32_t> words) {
    const std::size_t word = bit / 32u;
    return word < words.size() && (words[word] & (1u << (bit % 32u))) != 0;
}

std::string_view SemanticCodeTableView::Name(int code) const { return HasCode(code) ? codes[code].name : ""; }

std::span<const SemanticRelation> SemanticCodeTableView::Members(int code) const {
    if (!HasCode(code)) return {};
    const SemanticCodeRecord& record = codes[code];
    // A range that runs past the list yields no members at all, not a shortened list.
    if (static_cast<std::size_t>(record.firstRelation) + record.relationCount > relations.size()) return {};
    return relations.subspan(record.firstRelation, record.relationCount);
}

// Looks one level deep: the members of a member are not followed.
bool SemanticCodeTableView::Includes(int code, int member) const {
    for (const SemanticRelation& relation : Members(code))
        if (relation.code == member && relation.indirect == 0) return true;
    return false;
}

SemanticCodeTableView EngineSemanticCodes() {
    const GrammarTables& grammar = EnglishGrammar();
    return {grammar.semanticCodes, grammar.semanticRelations};
}

bool FeatureRecordHasCode(const SemanticSlot& record, std::int16_t code, bool checkFlags,
                          const SemanticCodeTableView& table) {
    const bool negated = code < 0;
    // Widened to int first, so that even -32768 has a positive counterpart.
    const int x = std::abs(static_cast<int>(code));
    // Comes before the negation, so such a record gives false for a negative code as well.
    if (checkFlags && (record.flags & 0x06) == 0x06) return false;
    bool found = false;
    // The first zero atom ends the list; atoms behind it are not read.
    for (int i = 0; i < SemanticSlot::kAtomCount && record.atoms[i] != 0 && !found; ++i) {
        const int d = record.atoms[i];
        found = d == x || (d > 0 && table.Includes(d, x));
    }
    // With code -12, a record holding 12 gives found and negated both true, so the result is
    // false; a record without 12, even an empty one, gives true.
    return found != negated;
}

bool FeatureRecordHasCode(const SemanticSlot& record, std::int16_t code, bool checkFlags) {
    return FeatureRecordHasCode(record, code, checkFlags, EngineSemanticCodes());
}

bool SlotHasFeature(const GenerationNode& node, std::int16_t code, const SemanticCodeTableView& table) {
    return FeatureRecordHasCode(node.semanticSlots[kSlotN], code, false, table);
}

bool SlotHasFeature(const GenerationNode& node, std::int16_t code) {
    return SlotHasFeature(node, code, EngineSemanticCodes());
}

namespace {

// The word must not be empty, since a byte is read before the length is tested. With "ing" stored
// in the suffix trie, "sing" passes g, n and i and stops there with "s" left over, so only pass
// bits are set; "ing" itself is used up at i and also gets the whole-word bit.
void Walk(const AffixTrie& trie, std::string_view word, bool backward, FeatureBitSet& bits) {
    const AffixTrieNode* node = &trie.root;
    std::size_t remaining = word.size();
    while (node->childCount != 0) {
        const auto byte = static_cast<std::uint8_t>(word[backward ? remaining - 1 : word.size() - remaining]);
        const std::size_t first = node->firstChild;
        const std::size_t end = first + node->childCount;
        if (end > trie.nodes.size()) return;
        const AffixTrieNode* next = nullptr;
        // Siblings are in descending order, so the scan can stop at the first character below the
        // byte.
        for (std::size_t i = first; i < end && trie.nodes[i].character >= byte; ++i)
            if (trie.nodes[i].character == byte) {
                next = &trie.nodes[i];
                break;
            }
        // Bits set on the way here stay set; a mismatch only ends the walk.
        if (!next) return;
        node = next;
        if (node->passCode != 0) bits.Set(node->passCode, trie.wordOffset);
        if (--remaining == 0) {
            if (node->wholeWordCode != 0) bits.Set(node->wholeWordCode, trie.wordOffset);
            return;
        }
    }
}

}  // namespace

void LookupPrefixAndSuffixRules(const AffixTrieSet& tries, std::string_view word, FeatureBitSet& bits) {
    if (word.empty()) return;
    Walk(tries.prefix, word, false, bits);
    Walk(tries.suffix, word, true, bits);
}

void LookupSlotAffixRules(const GenerationNode& node, const AffixTrieSet& tries, FeatureBitSet& bits,
                          const SemanticCodeTableView& table) {
    const SemanticSlot& slot = node.semanticSlots[kSlotN];
    for (int i = 0; i < SemanticSlot::kAtomCount && slot.atoms[i] != 0; ++i) {
        const int code = slot.atoms[i];
        // Skips atoms that are negative or beyond the table, which have no name to look up.
        if (!table.HasCode(code)) continue;
        LookupPrefixAndSuffixRules(tries, table.Name(code), bits);
        // A member outside the table has an empty name, which the lookup ignores.
        for (const SemanticRelation& member : table.Members(code))
            if (member.indirect == 0) LookupPrefixAndSuffixRules(tries, table.Name(member.code), bits);
    }
}

void LookupSlotAffixRules(const GenerationNode& node, const AffixTrieSet& tries, FeatureBitSet& bits) {
    LookupSlotAffixRules(node, tries, bits, EngineSemanticCodes());
}

int AffixTrieBuilder::Child(int node, std::uint8_t character) {
    for (int child : nodes_[node].children)
        if (nodes_[child].character == character) return child;
    nodes_.push_back(Node{character, 0, 0, {}});
    const int child = static_cast<int>(nodes_.size()) - 1;
    // Indexes nodes_ afresh, because the push_back above may have moved the array; for the same
    // reason nodes are passed around as indexes.
    nodes_[node].children.push_back(child);
    return child;
}

void AffixTrieBuilder::Add(std::string_view affix, std::span<const std::uint16_t> passCodes, std::uint16_t wholeWordCode) {
    int node = 0;
    for (std::size_t i = 0; i < affix.size(); ++i) {
        // For a suffix trie "ing" is stored as g, n, i, so passCodes[0] belongs to g.
        const char c = fromEnd_ ? affix[affix.size() - 1 - i] : affix[i];
        node = Child(node, static_cast<std::uint8_t>(c));
        // Affixes can share nodes: a nonzero code replaces an earlier one, while a zero leaves it
        // alone.
        if (i < passCodes.size() && passCodes[i] != 0) nodes_[node].passCode = passCodes[i];
    }
    // An empty affix stays at node 0, the root, which must not receive a code.
    if (node != 0 && wholeWordCode != 0) nodes_[node].wholeWordCode = wholeWordCode;
}

AffixTrie AffixTrieBuilder::Build(std::uint16_t wordOffset) const {
    // Child counts and indexes are stored in 16 bits.
    if (nodes_.size() > 0xFFFF) throw std::length_error("affix trie too large");
    AffixTrie trie;
    trie.wordOffset = wordOffset;
    // Breadth first, so each node's children are consecutive.
    std::vector<std::pair<int, int>> queue{{0, -1}};  // builder node, stored index (-1 = root)
    for (std::size_t q = 0; q < queue.size(); ++q) {
        // Copied out of the queue, since emplace_back below may move its elements.
        const auto [index, stored] = queue[q];
        std::vector<int> children = nodes_[index].children;
        std::sort(children.begin(), children.end(),
                  [this](int a, int b) { return nodes_[a].character > nodes_[b].character; });
        // This reference goes stale once children are appended to trie.nodes, so both fields are
        // written before that loop. For "ab" and "c" in a prefix trie, the root gets firstChild 0
        // with c and a at 0 and 1, then a gets firstChild 2 for b.
        AffixTrieNode& out = stored < 0 ? trie.root : trie.nodes[static_cast<std::size_t>(stored)];
        out.childCount = static_cast<std::uint16_t>(children.size());
        out.firstChild = static_cast<std::uint16_t>(trie.nodes.size());
        for (int child : children) {
            AffixTrieNode node;
            node.character = nodes_[child].character;
            node.wholeWordCode = nodes_[child].wholeWordCode;
            node.passCode = nodes_[child].passCode;
            queue.emplace_back(child, static_cast<int>(trie.nodes.size()));
            trie.nodes.push_back(node);
        }
    }
    return trie;
}

}  // namespace mv
