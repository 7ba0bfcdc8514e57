/*
 * Converts between the two numberings by way of the name they share: a code is turned into its
 * name, and that name is looked up in the other table. Searching by name is a binary search and
 * depends on the table staying in strcmp order, while searching by category code has to scan the
 * rows. The gross part of speech is read from the spelling of the name alone.
 */
#include "engine/dictionary/grammar_categories.h"

#include <cstring>

#include "engine/analysis/pos_classes.h"
#include "engine/analysis/pos_names.h"
#include "engine/dictionary/grammar_categories_data.h"

namespace mv {
namespace {

using grammar_data::GrammarCategoryRow;
using grammar_data::kGrammarCategories;
using grammar_data::kGrammarCategoryCount;

const GrammarCategoryRow* FindByCode(int category) {
    for (int i = 0; i < kGrammarCategoryCount; ++i) {
        if (kGrammarCategories[i].code == category) return &kGrammarCategories[i];
    }
    return nullptr;
}

bool StartsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

int POSCodeToGrammarCategory(int posCode) {
    const char* name = POSName(posCode);
    if (name == nullptr) return 1;
    // The candidates are the rows from low up to but not including high, so an empty table goes
    // straight to the fallback.
    int low = 0;
    int high = kGrammarCategoryCount;
    while (low < high) {
        int middle = (low + high) / 2;
        int order = std::strcmp(kGrammarCategories[middle].name, name);
        if (order == 0) return kGrammarCategories[middle].code;
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return 1;
}

int GrammarCategoryToPOSCode(int category) {
    const GrammarCategoryRow* row = FindByCode(category);
    if (row == nullptr) return 0;
    int code = POSCodeOfName(row->name);
    return code < 0 ? category : code;
}

std::string GrammarCategoryName(int category) {
    const GrammarCategoryRow* row = FindByCode(category);
    return row == nullptr ? std::string() : std::string(row->name);
}

int GrossPOSOfCategory(int posCode) {
    if (posCode >= kFirstPhraseCategoryCode) return -1;
    const char* name = POSName(posCode);
    if (name == nullptr) return -1;
    // "ADJUNCT" shares the adjective prefix; excluded here, it matches none of the later tests and
    // ends as -1.
    if (StartsWith(name, "ADJ") && !StartsWith(name, "ADJUNCT")) return 0;
    if (StartsWith(name, "ADV")) return 1;
    // Accepts "N" alone or with one more character. The first comparison keeps name[2] from being
    // read past the terminator.
    if (name[0] == 'N' && (name[1] == '\0' || name[2] == '\0')) return 2;
    // A digit must follow: "VT1" gives 3, "VTX" gives -1.
    if (name[0] == 'V' && (name[1] == 'I' || name[1] == 'T') && name[2] >= '0' && name[2] <= '9') return 3;
    if (StartsWith(name, "PREP")) return 5;
    return -1;
}

}  // namespace mv
