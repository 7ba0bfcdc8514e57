/*
 * Maps between category codes, category names and conjugation codes, with the name as the link
 * between the two numberings. A category code is an index, so finding its name is a bounds-checked
 * access, while the other directions scan a table comparing strings. A failed lookup is reported
 * by the return value, never by an exception.
 */
#include "engine/dictionary/japanese_categories.h"

#include <cstring>

namespace mv {

std::span<const char* const> JapaneseCategoryNames() {
    return {feature_data::kJapaneseCategoryNames, static_cast<std::size_t>(feature_data::kJapaneseCategoryCount)};
}

const char* JapaneseCategoryName(int category) {
    if (category < 0 || category >= feature_data::kJapaneseCategoryCount) return nullptr;
    return feature_data::kJapaneseCategoryNames[category];
}

int JapaneseCategoryCode(std::string_view name) {
    std::span<const char* const> names = JapaneseCategoryNames();
    for (std::size_t code = 0; code < names.size(); ++code) {
        if (name == names[code]) return static_cast<int>(code);
    }
    return 0;
}

std::span<const JapaneseConjugationCode> JapaneseConjugationCodes() {
    return {feature_data::kJapaneseConjugationCodes,
            static_cast<std::size_t>(feature_data::kJapaneseConjugationCodeCount)};
}

std::string FindConjugationCodeName(int conjugationCode) {
    for (const JapaneseConjugationCode& entry : JapaneseConjugationCodes()) {
        if (entry.code == conjugationCode) return entry.name;
    }
    return {};
}

int JapaneseCategoryToConjugationCode(int category) {
    const char* name = JapaneseCategoryName(category);
    if (name == nullptr) return 0;
    // "DUMMY" may stand anywhere in the name. Such a category takes the code of the "SUPPRESS"
    // entry instead of being searched under its own name.
    std::string_view wanted = std::strstr(name, "DUMMY") != nullptr ? "SUPPRESS" : name;
    for (const JapaneseConjugationCode& entry : JapaneseConjugationCodes()) {
        if (wanted == entry.name) return entry.code;
    }
    return 0;
}

int ConjugationCodeToJapaneseCategory(int conjugationCode) {
    std::string name = FindConjugationCodeName(conjugationCode);
    // If several entries share the code, the name of the first decides the category.
    return name.empty() ? 0 : JapaneseCategoryCode(name);
}

int GrossClassOfJapaneseCategory(int category) {
    const char* name = JapaneseCategoryName(category);
    if (name == nullptr) return 6;
    std::string_view n(name);
    // The order of the tests matters: "VADJ" also starts with "V" and would otherwise be classed
    // as a verb.
    if (n.starts_with("VADJ")) return 3;
    if (n.starts_with("V")) return 2;
    if (n.starts_with("NA")) return 3;
    if (n.starts_with("ADJ")) return 3;
    if (n.starts_with("ADV")) return 4;
    // This must match in full, so longer names starting with N, such as those in "Nom", go on to
    // the tests below.
    if (n == "N") return 1;
    if (n.starts_with("PostP") || n.starts_with("Acc") || n.starts_with("Nom")) return 5;
    return 6;
}

}  // namespace mv
