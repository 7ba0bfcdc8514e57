/*
 * Works out from a rule table, before a sentence is looked at, what can rule a transfer rule out
 * cheaply: the categories and Japanese categories its first node may have, the option values it
 * allows and the feature bit it needs first. Names become slots once, so that asking about a node
 * later is a bit test. The constructor fills its per-item tables first and then makes its passes
 * over the rules, the last of which reads them. The sets may let too much through, since the full
 * match still decides, but they must not shut out a node that match would take.
 */
#include "engine/generation/transfer/transfer_rule_index.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/entry_feature_tables_data.h"
#include "engine/generation/transfer/node_names.h"
#include "engine/generation/transfer/semantic_tests.h"
#include "engine/generation/transfer/transfer_options.h"
#include "engine/generation/transfer/transfer_rule_table.h"
#include "engine/generation/transfer/transfer_rules.h"

namespace mv {
namespace {

// The kind numbers here are the ones RuleMatcher::MatchItem switches on, so the two must change
// together.
constexpr std::uint8_t kCategoryTest = 1;
// Collects the nodes it passes on its way up: a side effect that later items
// of the rule read, so tests after it are left to the full match.
constexpr std::uint8_t kCollectTest = 25;
constexpr std::uint8_t kSemanticCodeTest = 16;
constexpr std::uint8_t kJapaneseCategoryTest = 11;
constexpr std::uint8_t kSkipSeenTest = 23;

// Codes 0..count-1 of the Japanese category table; the rest read as "".
std::size_t JapaneseCategoryCount() { return static_cast<std::size_t>(std::max(feature_data::kJapaneseCategoryCount, 0)); }

// Codes from this count on share one extra slot. The clamp turns a negative count into 0 and keeps
// the internal categories out of the named range.
std::size_t NamedSlots() {
    return static_cast<std::size_t>(std::clamp<int>(POSNameCount(), 0, kFirstInternalCategory));
}

// The name each slot's codes read as.
const std::vector<std::string_view>& SlotNames() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (std::size_t slot = 0; slot < NamedSlots(); ++slot) out.push_back(CategoryNameOf(static_cast<std::int32_t>(slot)));
        // The last slot stands for the codes without a name; -1 yields the name they read as, so a
        // pattern accepting that name gets the shared slot.
        out.push_back(CategoryNameOf(-1));
        return out;
    }();
    return names;
}

// Slots by name, for the tests that name one category exactly.
const std::unordered_multimap<std::string_view, std::size_t>& SlotsByName() {
    static const std::unordered_multimap<std::string_view, std::size_t> slots = [] {
        // A multimap, because two codes with the same name must both be found. Its keys are views
        // of names that SlotNames keeps for the program's lifetime.
        std::unordered_multimap<std::string_view, std::size_t> out;
        const std::vector<std::string_view>& names = SlotNames();
        for (std::size_t slot = 0; slot < names.size(); ++slot) out.emplace(names[slot], slot);
        return out;
    }();
    return slots;
}

// The slots whose name the pattern accepts.
CategorySet SlotsMatching(std::string_view pattern) {
    CategorySet set;
    // Without a star MatchesNamePattern is plain equality, so a lookup by name gives the same
    // slots as the loop below.
    if (pattern.find('*') == std::string_view::npos) {
        auto [first, last] = SlotsByName().equal_range(pattern);
        for (auto it = first; it != last; ++it) set.Add(it->second);
        return set;
    }
    const std::vector<std::string_view>& names = SlotNames();
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        if (MatchesNamePattern(pattern, names[slot])) set.Add(slot);
    }
    return set;
}

// The Japanese category slots whose name the pattern accepts.
std::vector<std::uint64_t> JapaneseSlotsMatching(std::string_view pattern) {
    // One slot more than there are categories, rounded up to whole words: 130 categories make 131
    // slots and 3 words.
    const std::size_t slots = JapaneseCategoryCount() + 1;
    std::vector<std::uint64_t> matching((slots + 63) / 64, 0);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::string_view name = JapaneseCategoryNameOf(static_cast<std::int32_t>(slot));
        // A named code is its own slot; the nameless ones are the last slot's.
        if ((slot + 1 == slots || !name.empty()) && MatchesNamePattern(pattern, name))
            matching[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    return matching;
}

}  // namespace

// Sends a nameless code inside the table to the shared slot too. With 100 named slots and no name
// for code 7, entry 7 holds 100, which is also what SlotOf gives for -1 or 250.
const std::vector<std::uint16_t>& CategorySet::CodeSlots() {
    static const std::vector<std::uint16_t> slots = [] {
        const std::size_t named = NamedSlots();
        std::vector<std::uint16_t> out(named);
        for (std::size_t code = 0; code < named; ++code)
            out[code] = static_cast<std::uint16_t>(POSName(static_cast<int>(code)) != nullptr ? code : named);
        return out;
    }();
    return slots;
}

// Must number slots as JapaneseSlotsMatching does: with 130 categories, code -1, code 130 and a
// nameless code 7 all give slot 130.
std::size_t TransferRuleIndex::JapaneseSlotOf(std::int32_t code) {
    // Asked for every node a rule with a conjugation class test may start
    // at: the names are looked at once.
    static const std::vector<std::uint16_t> slots = [] {
        const std::size_t count = JapaneseCategoryCount();
        std::vector<std::uint16_t> out(count);
        for (std::size_t c = 0; c < count; ++c)
            out[c] = static_cast<std::uint16_t>(JapaneseCategoryNameOf(static_cast<std::int32_t>(c)).empty() ? count : c);
        return out;
    }();
    return code >= 0 && static_cast<std::size_t>(code) < slots.size() ? slots[static_cast<std::size_t>(code)]
                                                                      : slots.size();
}

bool CategorySet::Intersects(const CategorySet& other) const {
    for (std::size_t i = 0; i < words_.size() && i < other.words_.size(); ++i) {
        if ((words_[i] & other.words_[i]) != 0) return true;
    }
    return false;
}

void CategorySet::IntersectWith(const CategorySet& other) {
    // Words the other set does not have count as empty, so their slots are dropped here.
    for (std::size_t i = 0; i < words_.size(); ++i) words_[i] &= i < other.words_.size() ? other.words_[i] : 0;
}

// The index stores positions in the table's items, elements and rules, so it fits only the table
// it was built from or an unchanged copy.
TransferRuleIndex::TransferRuleIndex(const TransferRuleTable& table) {
    semanticCodes_.resize(table.items.size(), 0);
    for (std::size_t i = 0; i < table.items.size(); ++i) {
        const RuleItem& item = table.items[i];
        if (!item.IsAction() && item.kind == kSemanticCodeTest)
            semanticCodes_[i] = static_cast<std::int16_t>(FirstSemanticCode(item.text));
    }
    categoryTestOf_.resize(table.items.size(), -1);
    std::unordered_map<std::string_view, std::int32_t> categoryTestByPattern;
    for (std::size_t i = 0; i < table.items.size(); ++i) {
        const RuleItem& item = table.items[i];
        if (item.IsAction() || item.kind != kCategoryTest) continue;
        // The value offered is the position the new set will take. When the pattern is already
        // known, the old position comes back and no set is added.
        auto [at, added] = categoryTestByPattern.try_emplace(item.text, static_cast<std::int32_t>(categoryTests_.size()));
        if (added) categoryTests_.push_back(SlotsMatching(item.text));
        categoryTestOf_[i] = at->second;
    }
    seesSkip_.resize(table.elements.size(), false);
    for (std::size_t e = 0; e < table.elements.size(); ++e) {
        for (const RuleItem& item : table.Items(table.elements[e]))
            if (!item.IsAction() && item.kind == kSkipSeenTest) seesSkip_[e] = true;
    }
    // A first node with one category test shares its pattern's set: most
    // rules have one, and a copy each made loading slow.
    const std::size_t patternSets = categoryTests_.size();
    first_.assign(table.rules.size(), -1);
    firstJapanese_.resize(table.rules.size());
    std::unordered_map<std::string, std::vector<std::uint64_t>> japaneseMatching;  // by pattern
    allowedOf_.assign(table.rules.size(), -1);
    const std::size_t maskWords = (table.rules.size() + 63) / 64;
    unconditional_.assign(maskWords, 0);
    for (std::size_t r = 0; r < table.rules.size(); ++r) {
        // Only the first prerequisite sorts the rules; RuleScan::RuleApplies checks the others.
        // Bit 0 ends the list, so a 0 here means the rule has none.
        const std::uint16_t bit = table.rules[r].prerequisites[0];
        std::uint64_t* mask = unconditional_.data();
        if (bit != 0) {
            auto [at, added] = keyOfBit_.emplace(bit, keyBits_.size());
            if (added) {
                keyBits_.push_back(bit);
                keyedRules_.resize(keyedRules_.size() + maskWords, 0);
            }
            // Taken after the resize above, which may move the masks. Each key owns maskWords
            // words in a row: with 130 rules, key 2 starts at word 6.
            mask = &keyedRules_[at->second * maskWords];
        }
        mask[r / 64] |= std::uint64_t{1} << (r % 64);
    }
    for (std::size_t r = 0; r < table.rules.size(); ++r) {
        const TransferRule& rule = table.rules[r];
        // Rules whose words are all 0 keep -1 and cost the scan no lookup.
        if (std::any_of(rule.optionWords.begin(), rule.optionWords.end(), [](std::uint16_t w) { return w != 0; })) {
            allowedOf_[r] = static_cast<std::int32_t>(allowedSets_.size());
            std::array<std::uint32_t, 30>& allowed = allowedSets_.emplace_back();
            allowed.fill(0);
            for (int i = 0; i < kTransferOptionBitCount; ++i) {
                const TransferOptionBit& bit = kTransferOptionBits[i];
                // Bits of one option are alternatives: values 1 and 3 give the mask 10. An option
                // left at 0 is not restricted.
                if ((rule.optionWords[bit.word] & bit.bit) != 0) allowed[bit.option] |= 1u << bit.value;
            }
        }
        std::span<const RuleElement> elements = table.Elements(table.rules[r]);
        if (elements.empty()) continue;
        std::int32_t& first = first_[r];
        std::vector<std::uint64_t>& japanese = firstJapanese_[r];
        for (const RuleItem& item : table.Items(elements.front())) {
            if (item.IsAction()) continue;
            // What earlier tests gave is kept; stopping here just leaves the sets wider than they
            // could be.
            if (item.kind == kCollectTest) break;
            if (item.kind == kJapaneseCategoryTest) {
                // The slots whose name the pattern accepts, within those of earlier tests.
                auto [known, added] = japaneseMatching.try_emplace(item.text);
                if (added) known->second = JapaneseSlotsMatching(item.text);
                std::vector<std::uint64_t> matching = known->second;
                // An empty vector means no test of this kind has been met yet, so the first one is
                // taken whole.
                if (!japanese.empty())
                    for (std::size_t w = 0; w < matching.size(); ++w) matching[w] &= japanese[w];
                japanese = std::move(matching);
                continue;
            }
            if (item.kind != kCategoryTest) continue;
            // The items are a view into table.items, so the distance from its start is the item's
            // position.
            const std::int32_t matching = categoryTestOf_[static_cast<std::size_t>(&item - table.items.data())];
            if (first < 0) {
                first = matching;
                continue;
            }
            // A second category test must not narrow the set other rules share, so the rule gets
            // its own copy behind the pattern sets. With 40 patterns the first such copy is number
            // 40; a third test finds it past patternSets and narrows it in place.
            if (static_cast<std::size_t>(first) < patternSets) {
                const CategorySet shared = categoryTests_[static_cast<std::size_t>(first)];
                first = static_cast<std::int32_t>(categoryTests_.size());
                categoryTests_.push_back(shared);
            }
            categoryTests_[static_cast<std::size_t>(first)].IntersectWith(
                categoryTests_[static_cast<std::size_t>(matching)]);
        }
    }
}

}  // namespace mv
