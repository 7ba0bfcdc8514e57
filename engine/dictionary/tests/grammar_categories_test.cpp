/*
 * Checks the conversions between part-of-speech codes, grammar categories and gross classes. The
 * tests start from names and get the code through POSCodeOfName, so they do not depend on the code
 * numbers themselves. Codes and categories are separate numberings that must lead back to each
 * other where both exist, and unknown input gives a fixed fallback.
 */
#include "engine/dictionary/grammar_categories.h"

#include <gtest/gtest.h>

#include "engine/analysis/pos_names.h"

namespace mv {
namespace {

struct Category {
    const char* name;
    int category;
};

TEST(GrammarCategories, CodeNamesMapToCategoriesAndBack) {
    const Category cases[] = {
        {"ABOUT", 2}, {"ADJ", 3}, {"VT01e", 610}, {"CONJas", 611}, {"VI17", 446}, {"N", 211},
    };
    for (const Category& c : cases) {
        int code = POSCodeOfName(c.name);
        // A negative code means an unknown name. Stopping here keeps it out of the conversions.
        ASSERT_GE(code, 0) << c.name;
        EXPECT_EQ(POSCodeToGrammarCategory(code), c.category) << c.name;
        EXPECT_EQ(GrammarCategoryToPOSCode(c.category), code) << c.name;
        EXPECT_EQ(GrammarCategoryName(c.category), c.name);
    }
    EXPECT_EQ(GrammarCategoryName(609), "years");
}

TEST(GrammarCategories, UnknownsGiveTheirFallbacks) {
    EXPECT_EQ(POSCodeToGrammarCategory(POSCodeOfName("5SKIP")), 1);  // named, but no category
    // Codes run from 0, so the count is the first one past the end.
    EXPECT_EQ(POSCodeToGrammarCategory(POSNameCount()), 1);           // no name at all
    EXPECT_EQ(POSCodeToGrammarCategory(15000), 1);
    EXPECT_EQ(GrammarCategoryToPOSCode(1), 0);
    EXPECT_EQ(GrammarCategoryToPOSCode(612), 0);
    EXPECT_EQ(GrammarCategoryName(0), "");
    // "years" is a category but no part-of-speech name: the category itself.
    EXPECT_EQ(GrammarCategoryToPOSCode(609), 609);
}

struct Gross {
    const char* name;
    int gross;
};

TEST(GrammarCategories, GrossPartOfSpeechByName) {
    // A shared beginning is not enough: "ADJ01b" is 0 but "ADJUNCT" is -1, the value for no gross
    // class.
    const Gross cases[] = {
        {"ADJ01b", 0}, {"ADJUNCT", -1}, {"ADV", 1}, {"ADVP", 1}, {"N", 2}, {"NP", 2},
        {"NCOMP", -1}, {"VT01", 3}, {"VI17", 3}, {"VP", -1}, {"PREP", 5}, {"PREP2", 5}, {"S", -1},
    };
    for (const Gross& c : cases) EXPECT_EQ(GrossPOSOfCategory(POSCodeOfName(c.name)), c.gross) << c.name;
    EXPECT_EQ(GrossPOSOfCategory(15000), -1);
    EXPECT_EQ(GrossPOSOfCategory(POSNameCount()), -1);
}

}  // namespace
}  // namespace mv
