/*
 * Inflects a Japanese word by table rules: the first rule whose class name equals the requested
 * category's name and whose ending fits the word directly after a "}" replaces that ending.
 * Conjugation classes are numbered from 1, one more than their array position, and 0 means no
 * class. Classes and categories are numbered differently, so they are matched through their names.
 */
#include "engine/dictionary/japanese_conjugation.h"

#include <cstring>
#include <stdexcept>

#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/sjis_compare.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {

using conjugation_data::kConjugationClassNames;

int JapaneseConjugationClassIndex(std::string_view name) {
    // Compares against the stored name in full, including the first character, which
    // JapaneseConjugationClassName leaves off.
    for (int i = 0; i < kConjugationClassCount; ++i)
        if (name == kConjugationClassNames[i]) return i + 1;
    return 0;
}

const char* JapaneseConjugationClassName(int number) {
    if (number < 1 || number > kConjugationClassCount) return "";
    // Skips the first character of the stored name; the result points into the static table and
    // needs no freeing.
    return kConjugationClassNames[number - 1] + 1;
}

int JapaneseConjugationClassToCategory(int number) {
    const char* name = JapaneseConjugationClassName(number);
    // A number without a name, or whose name is no category, is returned unchanged.
    if (*name == '\0') return number;
    const int category = JapaneseCategoryCode(name);
    return category != 0 ? category : number;
}

const conjugation_data::ConjugationTable& JapaneseConjugationRuleTable(int ruleTable) {
    if (ruleTable < 0 || ruleTable >= kConjugationRuleTableCount) throw std::out_of_range("conjugation rule table");
    return conjugation_data::kConjugationTables[ruleTable];
}

int ConjugateJapaneseForm(std::string_view text, int ruleTable, int japaneseCategory, std::string& out) {
    out.clear();
    // Here a bad table number is an ordinary failure with an empty result, whereas
    // JapaneseConjugationRuleTable throws for it.
    if (ruleTable < 0 || ruleTable >= kConjugationRuleTableCount) return kNoConjugationRule;
    const char* formName = JapaneseCategoryName(japaneseCategory);
    if (!formName) return kNoConjugationRule;
    // Cutting at the first zero byte makes the string's length agree with what the C string
    // functions below see.
    const std::string word(text.substr(0, text.find('\0')));
    const auto& table = conjugation_data::kConjugationTables[ruleTable];
    for (int i = 0; i < table.itemCount; ++i) {
        const auto& item = table.items[i];
        for (int r = 0; r < item.ruleCount; ++r) {
            const auto& rule = item.rules[r];
            if (std::strcmp(JapaneseConjugationClassName(rule.conjugationClass), formName) != 0) continue;
            const char* at = FindSuffixSJIS(word.c_str(), rule.match);
            // An ending that covers the whole word is refused: there would be no byte before it to
            // hold the brace, and cut - 1 would wrap around.
            if (!at || at == word.c_str()) continue;
            const std::size_t cut = static_cast<std::size_t>(at - word.c_str());
            // The brace must be a character of its own, not a trail byte.
            std::size_t characters = 0;
            if (word[cut - 1] != '}' || !SjisIsWholeChars(word, cut - 1, characters)) continue;
            // The brace stays in the result: "ab}cd" with match "cd" and replacement "ef" has cut
            // 3 and gives "ab}ef".
            out = word.substr(0, cut) + rule.replacement;
            return 0;
        }
    }
    return kNoConjugationRule;
}

const conjugation_data::ConjugationRecord* JapaneseConjugationTableRecord(int n) {
    // Only the low 24 bits select the record, so 0x01000001 gives record 1; any index above 1
    // gives null.
    const int index = n & 0xFFFFFF;
    return index == 0 || index == 1 ? &conjugation_data::kConjugationRecords[index] : nullptr;
}

}  // namespace mv
