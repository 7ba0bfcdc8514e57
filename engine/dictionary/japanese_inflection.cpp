/*
 * Turns a stored romanised translation into Japanese text. InflectJapaneseForPOS is the outer
 * path: an installed override answers first; otherwise the text is stripped of its markers,
 * returned unchanged when it is already Japanese, or passed to InflectJapaneseWord with the word
 * kind of its part of speech. There a cell of the conjugation records is tried before the rule
 * tables, and conversion to kana is the last step of each branch. The override pointer is the one
 * piece of state that calls share.
 */
#include "engine/dictionary/japanese_inflection.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/japanese_conjugation.h"
#include "engine/generation/text/romaji_converter.h"
#include "engine/generation/text/sjis_text.h"

namespace mv {
namespace {

std::atomic<JapaneseInflector> gInflector{nullptr};

void EraseFirst(std::string& text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.erase(at, marker.size());
}

bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// The cell of the word's category in the requested form, or null.
const conjugation_data::ConjugationCell* FindCell(int japaneseCategory, std::string_view formName) {
    const int code = JapaneseCategoryToConjugationCode(japaneseCategory);
    const int gross = GrossClassOfJapaneseCategory(japaneseCategory);
    // Code 0 marks rows without a class, so it must not be searched for: it would match the first
    // such row.
    if (code == 0 || (gross != 2 && gross != 3)) return nullptr;
    const auto* record = JapaneseConjugationTableRecord(gross == 2 ? 0 : 1);
    // Column 0 stands unless a name matches, which is how an empty or unknown name gets the first
    // form.
    int column = 0;
    for (int i = 0; i < record->formCount; ++i)
        if (!formName.empty() && formName == record->formNames[i]) column = i;
    for (int r = 0; r < record->rowCount; ++r) {
        const auto& row = record->rows[r];
        if (row.conjugationCode != code) continue;
        // A row may supply fewer cells than the record has forms; null then sends the caller on to
        // the rule tables.
        return column < row.cellCount ? &row.cells[column] : nullptr;
    }
    return nullptr;
}

// Puts the cell's stem modifier before the stem marker "-" when the word
// leaves room for it after its leading two-byte characters.
void ApplyStemModifier(std::string& text, std::string_view modifier) {
    if (modifier.empty()) return;
    const std::size_t hyphen = text.rfind('-');
    // The modifier overwrites the bytes just before the hyphen and inserts nothing, so the length
    // stays the same. In "{書}k-" the hyphen is at byte 5, and a one-letter modifier replaces the
    // "k" at byte 4.
    if (hyphen == std::string::npos || hyphen < modifier.size()) return;
    std::size_t leading = 0;
    while (leading < text.size() && SjisCharLength(text, leading) == 2) leading += 2;
    if (leading > hyphen - modifier.size()) return;
    text.replace(hyphen - modifier.size(), modifier.size(), modifier);
}

bool IsPlainJapanese(std::string_view text) {
    return text.find_first_of("{-") == std::string_view::npos &&
           std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

std::string StripJapaneseMorphologyMarkers(std::string_view romanised) {
    std::string text(romanised);
    // The longer marker goes first: erasing "-MO" out of "-MO2" would leave a stray "2".
    EraseFirst(text, "-MO2");
    EraseFirst(text, "-MO");
    if (text.starts_with("xx")) return std::string();
    const std::size_t brace = text.find('{');
    const std::size_t end = brace == std::string::npos ? text.size() : brace;
    // By whole characters: the trail byte of a kanji is no letter.
    for (std::size_t i = 0; i < end; i += SjisCharLength(text, i)) {
        const char c = text[i];
        if (!IsAsciiUpper(c)) continue;
        // Tested before the position rules, so "Qta" passes even at the start or after a hyphen.
        if (text.compare(i, 3, "Qta") == 0) continue;
        // "hoN" passes, as its N is at index 2 and in the list; "k-O" is refused because the O
        // follows a hyphen.
        if (i == 0 || text[i - 1] == '-' || std::strchr("AIEONQ", c) == nullptr) return std::string();
    }
    return text;
}

std::string InflectJapaneseWord(std::string_view romanised, int japaneseCategory, int kind, std::string_view formName) {
    std::string text(romanised);
    if (const auto* cell = FindCell(japaneseCategory, formName)) {
        ApplyStemModifier(text, cell->stemModifier);
        // The hyphen is still in the text here, so the ending follows it directly.
        text += cell->ending;
        return RomajiToKanaString(text);
    }
    std::string form;
    // The rule tables keep the stem's braces; the kana conversion takes them off.
    if (ConjugateJapaneseForm(text, kind, japaneseCategory, form) == 0 && !form.empty()) return RomajiToKanaString(form);
    return RomajiToKanaString(text);
}

int JapaneseWordKindOfPOS(int posCode) {
    const char* name = POSName(posCode);
    if (!name) return 255;
    const std::string_view n(name);
    if (n.starts_with("N")) return 2;
    if (n.starts_with("V")) return 3;
    if (n.starts_with("ADJ")) return 0;
    if (n.starts_with("ADV")) return 1;
    // 255 is no rule table, so ConjugateJapaneseForm finds nothing. A verb or adjectival category
    // can still get its ending, because FindCell does not look at the kind.
    return 255;
}

void SetJapaneseInflector(JapaneseInflector inflector) { gInflector.store(inflector); }

std::string InflectJapaneseForPOS(const std::string& storedTranslation, int conjugationClass, int posCode) {
    if (storedTranslation.empty()) return std::string();
    // Loaded once into a local, so a concurrent reset to null cannot fall between the test and the
    // call. The override receives the text with its markers still in place.
    if (JapaneseInflector inflector = gInflector.load()) return inflector(storedTranslation, conjugationClass, posCode);
    const std::string stripped = StripJapaneseMorphologyMarkers(storedTranslation);
    if (stripped.empty()) return std::string();
    if (IsPlainJapanese(stripped)) return stripped;
    return InflectJapaneseWord(stripped, conjugationClass, JapaneseWordKindOfPOS(posCode));
}

}  // namespace mv
