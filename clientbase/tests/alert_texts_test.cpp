/*
 * Pins down the helpers that build alert texts: placeholder replacement, applet titles, formatting
 * with one argument, and the message and error-code tables. The tests compare the results of free
 * functions with literal texts, and none prepares anything for another.
 */
#include "clientbase/ui/alert_texts.h"

#include <gtest/gtest.h>

#include "clientbase/ui/app_base_texts.h"

namespace mv::client {
namespace {

TEST(ExpandCaretPlaceholdersTest, EveryOccurrenceInArgumentOrder) {
    EXPECT_EQ(ExpandCaretPlaceholders("^0 and ^0, ^1 ^2 ^3", "a", "b", "c", "d"), "a and a, b c d");
    // A later step sees what an earlier one brought in.
    EXPECT_EQ(ExpandCaretPlaceholders("[^0]", "^1", "x"), "[x]");
    // An argument holding its own placeholder ends the replacement.
    EXPECT_EQ(ExpandCaretPlaceholders("^0^0", "^0", ""), "^0^0");
    // The argument "^1^1" goes in once and is not expanded again, although it holds its own
    // placeholder.
    EXPECT_EQ(ExpandCaretPlaceholders("find ^1", "", "^1^1"), "find ^1^1");
}

TEST(ReplaceFirstTest, OnlyTheFirst) {
    EXPECT_EQ(ReplaceFirst("^0 ^0", "^0", "x"), "x ^0");
    EXPECT_EQ(ReplaceFirst("none", "^0", "x"), "none");
    EXPECT_EQ(ReplaceFirst("^0", "^0", "^0"), "^0");
}

TEST(AppletFullTitleTest, ExactNamesOnly) {
    EXPECT_EQ(AppletFullTitle("Dictionary Browser"), "Merovance Dictionary Browser");
    EXPECT_EQ(AppletFullTitle("Alternate Sentence Chooser"), "Merovance Alternate Sentence Chooser");
    // The comparison is case-sensitive, and a name that does not match comes back as it was given.
    EXPECT_EQ(AppletFullTitle("dictionary browser"), "dictionary browser");
    EXPECT_EQ(AppletFullTitle(""), "");
}

TEST(FormatTest, OnePlaceholderFilledTheRestLeft) {
    EXPECT_EQ(FormatWithText("%s Error", "Quick"), "Quick Error");
    // "%%" becomes one percent sign and takes no argument; the second "%s" stays as literal text.
    EXPECT_EQ(FormatWithText("100%% %s %s", "a"), "100% a %s");
    EXPECT_EQ(FormatWithText("no placeholder", "a"), "no placeholder");
    // The inserted text is not read as a format, so its "%d" survives.
    EXPECT_EQ(FormatWithText("%s", "%d"), "%d");
    EXPECT_EQ(FormatWithNumber("(Error code %d)", -5), "(Error code -5)");
    EXPECT_EQ(FormatWithNumber("'0x%x'", 0x3000), "'0x3000'");
    EXPECT_EQ(FormatWithNumber("trailing %", 1), "trailing %");
}

TEST(AppBaseTextsTest, MessagesAndErrorCodes) {
    EXPECT_STREQ(AppBaseMessage(4, 0), "This translation engine does not support translation options.");
    EXPECT_STREQ(AppBaseMessage(4, 7), "Esta máquina de traducción no acepta opciones de traducción.");
    EXPECT_EQ(AppBaseMessage(0, 0), nullptr);
    EXPECT_EQ(AppBaseMessage(16, 0), nullptr);
    EXPECT_EQ(ErrorCodeText(311, 1), "英語単語には不正なコードが含まれています。");
    // Code 81 has a text that is empty, while code 7 has no text at all (nullopt); callers can
    // tell the two apart.
    EXPECT_EQ(ErrorCodeText(81, 0), "");
    EXPECT_EQ(ErrorCodeText(7, 0), std::nullopt);
}

}  // namespace
}  // namespace mv::client
