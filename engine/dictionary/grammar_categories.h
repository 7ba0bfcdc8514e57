#pragma once
// The grammar's categories and the dictionaries' part-of-speech codes: two
// numberings of the same names.

#include <string>

namespace mv {

// The category of a code's name, or 1 when the name is no category (or the
// code has no name).
int POSCodeToGrammarCategory(int posCode);

// The code whose name is the category's; 0 for an unknown category, the
// category code itself when no part of speech has that name.
int GrammarCategoryToPOSCode(int category);

// "" for an unknown category.
std::string GrammarCategoryName(int category);

// From the code's name: 0 adjective, 1 adverb, 2 noun, 3 verb, 5 preposition,
// -1 anything else (and every phrase category).
int GrossPOSOfCategory(int posCode);

}  // namespace mv
