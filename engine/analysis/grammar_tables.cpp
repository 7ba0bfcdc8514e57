/*
 * Builds the lookup side of a compiled grammar and answers questions about category codes and
 * names. The constructor spreads the category rows into an array indexed by code, then walks the
 * neighbour runs that array points to, so the rows must be read first. The lookups split codes at
 * kFirstGrammarCategory: lower ones go to the part-of-speech tables, the others to the
 * intermediates list.
 */
#include "engine/analysis/grammar_tables.h"

#include <algorithm>

#include "engine/analysis/feature_set.h"
#include "engine/analysis/pos_names.h"

namespace mv {

GrammarTables::GrammarTables(const GrammarTablesSource& source)
    : GrammarTablesSource(source), categoryIndex(kGrammarCategoryCount) {
    // Each row is eight words, category first; an incomplete last row is ignored.
    for (std::size_t at = 0; at + 8 <= source.categoryRows.size(); at += 8) {
        const std::uint16_t* row = source.categoryRows.data() + at;
        if (row[0] >= kGrammarCategoryCount) continue;
        CategoryIndexRecord& record = categoryIndex[row[0]];
        record.firstRule = row[1];
        record.unary[0] = row[2];
        record.binary[0] = row[3];
        record.unary[1] = row[4];
        record.binary[1] = row[5];
        record.neighbours[0] = row[6];
        record.neighbours[1] = row[7];
    }
    const std::size_t words = neighbours.size();
    neighbourRuleOffsets.assign(words, 0);
    neighbourRunEnds.assign(words, static_cast<std::uint32_t>(words));
    for (const CategoryIndexRecord& record : categoryIndex)
        for (const std::uint16_t start : record.neighbours) {
            if (start == 0xFFFF || start >= words) continue;
            std::uint32_t rules = 0;
            std::size_t pair = start;
            // A run is (category, rule count) pairs up to 0xFFFF in a category position. Pairs (7,
            // 3), (9, 2) starting at word 10 get offsets 0 at word 10 and 3 at word 12, and the
            // run end stored at word 10 is 14.
            for (; pair < words && neighbours[pair] != 0xFFFF; pair += 2) {
                neighbourRuleOffsets[pair] = rules;
                rules += pair + 1 < words ? neighbours[pair + 1] : 0;
            }
            // Stepping by two can pass the end of an array of odd length, hence the min.
            neighbourRunEnds[start] = static_cast<std::uint32_t>(std::min(pair, words));
        }
}

int GrammarTables::SegmentTypeOf(int category, int segment) const {
    if (segment < 0 || segment > 2) return 0;
    if (category < kFirstGrammarCategory) return SegmentTypeOfCategory(category, segment);
    // The binary search needs intermediates sorted by ascending code; a code that is not listed
    // gives type 0.
    const auto found = std::lower_bound(intermediates.begin(), intermediates.end(), category,
                                        [](const IntermediateCategory& c, int code) { return c.code < code; });
    return found != intermediates.end() && found->code == category ? found->types[segment] : 0;
}

std::string_view GrammarTables::CategoryName(int category) const {
    if (category < kFirstGrammarCategory) {
        const char* posName = POSName(category);
        return posName != nullptr ? posName : "";
    }
    for (const auto& c : intermediates)
        if (c.code == category) return c.name;
    return "";
}

int GrammarTables::CategoryCode(std::string_view categoryName) const {
    // Part-of-speech names are tried first, so they win over an intermediate category of the same
    // name.
    const int code = POSCodeOfName(categoryName);
    if (code >= 0) return code;
    for (const auto& c : intermediates)
        if (categoryName == c.name) return c.code;
    return -1;
}

}  // namespace mv
