/*
 * Turns a category code into its name, matches the name against table patterns to get a segment
 * type, and uses that type's defaults to replace each '?' in a feature text. Type 0 is the result
 * when no name or pattern is found, and it still selects a table row. The tables are constant, so
 * calls share no changing state.
 */
#include "engine/analysis/feature_text.h"

#include <cstring>
#include <string_view>

#include "engine/analysis/feature_tables_data.h"
#include "engine/analysis/pos_names.h"

namespace mv::FeatureText {

int SegmentTypeOfCategory(int category, int segment) {
    if (segment < 0 || segment > 2) return 0;
    const char* name = POSName(category);
    if (name == nullptr) return 0;
    const std::string_view text(name);
    const CategorySegmentTypes* best = nullptr;
    std::size_t bestLength = 0;
    for (int i = 0; i < feature_tables::kCategorySegmentTypeCount; ++i) {
        const CategorySegmentTypes& entry = feature_tables::kCategorySegmentTypes[i];
        const std::string_view pattern(entry.pattern);
        if (pattern == text) return entry.types[segment];
        if (!pattern.empty() && pattern.back() == '*') {
            const auto prefix = pattern.substr(0, pattern.size() - 1);
            // The longest matching prefix wins; >= lets a later row replace an equal one and a
            // bare '*' match with length 0.
            if (text.substr(0, prefix.size()) == prefix && prefix.size() >= bestLength) {
                best = &entry;
                bestLength = prefix.size();
            }
        }
    }
    return best != nullptr ? best->types[segment] : 0;
}

// The mask keeps any index within the table's 16 rows.
const FeatureSegmentType& SegmentType(int type) { return feature_tables::kFeatureSegmentTypes[type & 15]; }

Filled FillDefaults(const char* text, int segment, int category) {
    Filled result;
    result.segment = segment;
    if (text == nullptr) return result;
    if (std::strchr(text, '?') == nullptr) {
        result.text = text;
        return result;
    }
    const FeatureSegmentType& type = SegmentType(SegmentTypeOfCategory(category, segment));
    // With two features and defaults "_S", "?P?" becomes "_P": the third character is cut.
    for (int k = 0; k < type.features && text[k] != '\0'; ++k)
        result.text += text[k] == '?' ? type.defaults[k] : text[k];
    return result;
}

}  // namespace mv::FeatureText
