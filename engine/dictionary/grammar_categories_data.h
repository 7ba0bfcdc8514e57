#pragma once
// The generated grammar-category table (see generate_grammar_categories.py),
// sorted by name in plain byte order. Use grammar_categories.h.

#include <cstdint>

namespace mv::grammar_data {

struct GrammarCategoryRow {
    std::int32_t code;
    const char* name;
};

extern const GrammarCategoryRow kGrammarCategories[];
extern const int kGrammarCategoryCount;

}  // namespace mv::grammar_data
