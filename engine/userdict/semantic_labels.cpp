/*
 * Turns the label words of a semantic slot into numeric codes, and codes back into label names.
 * Both directions use the sorted table kSemanticLabels: ParseLabels looks up each word by binary
 * search, while SemanticCodesToLabels scans the whole table for each code. Parsing collects its
 * result in locals first, so a bad word throws before the slot or the overflow flag is touched.
 */
#include "engine/userdict/semantic_labels.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/base/narrow_string_utils.h"
#include "engine/base/string_conversions.h"
#include "engine/generation/feature_tests.h"

namespace mv {

namespace {

constexpr std::int16_t kAllCode = 44;

}  // namespace

int SemanticAtomCount() { return kSemanticLabelCount; }

std::u16string SemanticAtomName(int n) {
    if (n < 0 || n >= kSemanticLabelCount) return {};
    return NarrowStringToWideString(kSemanticLabels[n].name);
}

const SemanticLabelEntry& LookupSemanticLabel(std::string_view word) {
    const SemanticLabelEntry* end = kSemanticLabels + kSemanticLabelCount;
    const SemanticLabelEntry* found = std::lower_bound(
        kSemanticLabels, end, word,
        [](const SemanticLabelEntry& entry, std::string_view key) { return std::string_view(entry.name) < key; });
    // lower_bound gives the first name not below the word, which may be the end or a different
    // label, so both are checked.
    if (found == end || std::string_view(found->name) != word) throw UserSemantics::InvalidSemanticLabel(std::string(word));
    return *found;
}

std::vector<std::u16string> SemanticCodesToLabels(const std::vector<std::int16_t>& codes) {
    const SemanticCodeTableView table = EngineSemanticCodes();
    std::set<std::string> names;
    for (std::int16_t d : codes) {
        // These four names are added outright; the table scan still runs for this code, and the
        // set drops repeats.
        if (d == kAllCode) names.insert({"animate", "inanimate", "plant", "abstract"});
        for (int i = 0; i < kSemanticLabelCount; ++i) {
            const SemanticLabelEntry& label = kSemanticLabels[i];
            // Codes of zero or below match by equality alone; the table is asked only about
            // positive ones.
            if (label.code == d || (d > 0 && table.Includes(d, label.code))) names.insert(label.name);
        }
    }
    std::vector<std::u16string> out;
    for (const std::string& name : names) out.push_back(NarrowStringToWideString(name));
    return out;
}

namespace UserSemantics {

void ParseLabels(SemanticSlot& slot, std::string_view text, bool mode, bool* overflow) {
    std::string narrow(text);
    const char* cursor = narrow.c_str();
    std::set<std::int16_t> codes;
    bool automatic = false;
    for (std::string word = NextWord(cursor); !word.empty(); word = NextWord(cursor)) {
        if (automatic) throw InvalidSemanticLabel(word);
        if (word == kAutomaticSemantics) {
            // The automatic word must stand alone: a label before it fails here, and any word
            // after it fails above, even a second "automatic".
            if (!codes.empty()) throw InvalidSemanticLabel(word);
            automatic = true;
            continue;
        }
        codes.insert(LookupSemanticLabel(word).code);
    }
    if (overflow) *overflow = codes.size() > SemanticSlot::kAtomCount;
    if (automatic) {
        slot.flags &= static_cast<std::uint8_t>(~SemanticSlot::kFlagBits);
        slot.atoms[0] = 0;
        slot.words[0][0] = '\0';
        return;
    }
    // The set yields ascending codes without repeats, so on overflow the largest codes are
    // dropped, not the last ones typed.
    int i = 0;
    for (std::int16_t code : codes) {
        if (i == SemanticSlot::kAtomCount) break;
        slot.atoms[i++] = code;
    }
    // A zero ends a shorter list, also for empty text; a full array has no terminator.
    if (i < SemanticSlot::kAtomCount) slot.atoms[i] = 0;
    slot.flags = static_cast<std::uint8_t>((slot.flags & ~SemanticSlot::kFlagBits) | (mode ? 3 : 4));
    std::memset(slot.words, 0, sizeof slot.words);
}

}  // namespace UserSemantics

}  // namespace mv
