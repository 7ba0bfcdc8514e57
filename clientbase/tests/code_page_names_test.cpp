/*
 * Checks the display names of code pages, the charsets of languages and the small name and number
 * helpers, by comparing results with fixed texts that share no state between cases.
 */
#include "clientbase/ui/code_page_names.h"

#include <gtest/gtest.h>

namespace mv::client {
namespace {

TEST(CodePageNamesTest, DisplayNamesByLanguage) {
    struct Case {
        const char* codePage;
        int language;
        const char* expected;
    };
    // Code pages are matched as text: "037" has a name while "37" comes back unchanged, as do "99"
    // and the empty string. Language 9 expects the Spanish name here, whereas MenuLanguageName(7)
    // expects English, so the two functions treat unknown numbers differently. The blank at the
    // end of the 950 name is part of the expected text.
    const Case cases[] = {
        {"932", 0, "932  Japan (Shift-JIS)"},
        {"932", 1, "932  日本語 (Shift-JIS)"},
        {"932", 2, "932  Japón (Shift-JIS)"},
        {"1252", 2, "1252  ANSI EE.UU. (Windows)"},
        {"1252", 1, "1252  US ANSI (Windows)"},
        {"862", 1, "862  ヘブライ語"},
        {"1255", 1, "1255  ヘブライ語"},
        {"1257", 2, "1257  Báltico"},
        {"51932", 9, "51932  Japonés (EUC)"},
        {"52936", 1, "52936  簡体中国語 (HZ)"},
        {"950", 0, "950  Chinese (Taiwan; Hong Kong, PRC) "},
        {"037", 1, "037  EBCDIC"},
        {"65001", 2, "65001  Unicode (UTF-8)"},
        {"37", 0, "37"},
        {"99", 0, "99"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageDisplayName(c.codePage, c.language), c.expected) << c.codePage << " " << c.language;
    }
}

TEST(CodePageNamesTest, CharsetsAndLanguageNames) {
    EXPECT_EQ(CharsetForLanguage("Japanese"), 128);
    EXPECT_EQ(CharsetForLanguage("Korean"), 129);
    EXPECT_EQ(CharsetForLanguage("Chinese"), 136);
    EXPECT_EQ(CharsetForLanguage("Arabic"), 178);
    EXPECT_EQ(CharsetForLanguage("Russian"), 204);
    // Names are matched with their case, and an unmatched name gives 0.
    EXPECT_EQ(CharsetForLanguage("japanese"), 0);
    EXPECT_EQ(CharsetForLanguage("English"), 0);
    EXPECT_EQ(MenuLanguageName(0), "English");
    EXPECT_EQ(MenuLanguageName(1), "Japanese");
    EXPECT_EQ(MenuLanguageName(2), "Spanish");
    EXPECT_EQ(MenuLanguageName(7), "English");
    EXPECT_EQ(IntToString(-12), "-12");
}

}  // namespace
}  // namespace mv::client
