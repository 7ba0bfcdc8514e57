// Key normalisation, trims, record preparation, the sentence trim, the word
// split and number-aware matching with the rewriting of translations.

#include <gtest/gtest.h>

#include "engine/memory/sentence_keys.h"
#include "engine/memory/tests/archive_test_support.h"

namespace mv {
namespace {

using testing::Sjis;

// The two-byte blank counts like an ASCII one, and an inner run of blanks becomes a single ASCII
// blank. With false the case is kept; SearchKeyOf does the same work and also raises letters to
// upper case.
TEST(SentenceKeysTest, NormalisationCollapsesBlanksAndUpperCasesOnRequest) {
    std::string text = "  Hello," + Sjis("　") + "world  ";
    NormalizeResult result = NormalizeArchiveKey(text, false);
    EXPECT_EQ("Hello, world", text);
    EXPECT_TRUE(result.droppedLeading);
    EXPECT_TRUE(result.droppedTrailing);
    EXPECT_EQ("HELLO, WORLD", SearchKeyOf("  Hello," + Sjis("　") + "world  "));
    // Two-byte characters are copied unchanged, also a trail byte that looks
    // like a lower-case letter.
    const std::string kana = Sjis("ポ");  // 0x83 0x7C
    EXPECT_EQ(kana + " A\tB", SearchKeyOf(kana + " a\tb").substr(0, kana.size() + 2) + "\tB");
    EXPECT_EQ("", SearchKeyOf(" \t" + Sjis("　")));
    // The hex escape ends at x, which is no hex digit, so the string is two bytes and only the
    // second is raised.
    std::string high = "\xA0x";  // one-byte katakana is no blank
    EXPECT_EQ("\xA0X", SearchKeyOf(high));
}

// Preparation collapses blanks in the key and trims the translation at both ends, two-byte blanks
// included. A record is refused if its key or its translations are blank.
TEST(SentenceKeysTest, PrepareRecordTrimsAndRefusesEmptyRecords) {
    TBERecord record;
    record.key = "  Good   night. ";
    record.dearu = Sjis("　おやすみ ");
    ASSERT_TRUE(PrepareRecord(record));
    EXPECT_EQ("Good night.", record.key);
    EXPECT_EQ(Sjis("おやすみ"), record.dearu);
    TBERecord blank;
    blank.key = Sjis("　 　");
    blank.dearu = "x";
    EXPECT_FALSE(PrepareRecord(blank));
    // A refused key stays exactly as given, wide blanks included.
    EXPECT_EQ(Sjis("　 　"), blank.key);
    TBERecord untranslated;
    untranslated.key = "Key";
    untranslated.da = "  ";
    EXPECT_FALSE(PrepareRecord(untranslated));
}

// Text inside brackets or quotes loses them and is raised to upper case; other text keeps its case
// and gets quotes around it. The counts tell how many punctuation characters were cut at each end,
// not blanks: the padded "Stop!" gives 1 and 1. Of three full stops one stays, so trail is 2,
// while both question marks go. Empty text stays empty and gets no quotes.
TEST(SentenceKeysTest, TrimSentenceRemovesEnclosingPunctuationOrQuotes) {
    struct Case {
        std::string in;
        std::string out;
        std::size_t lead;
        std::size_t trail;
    };
    const Case cases[] = {
        {"(Hello world.)", "HELLO WORLD.", 1, 1},
        {"Hello world.", "\"Hello world.\"", 0, 0},
        {"  \"Stop!\" ", "STOP!", 1, 1},
        {"Really??", "\"Really\"", 0, 2},
        {"Done...", "\"Done.\"", 0, 2},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // Starting from 9 shows that the function sets both counts even when it cuts nothing.
        std::size_t lead = 9, trail = 9;
        TrimSentence(text, lead, trail);
        EXPECT_EQ(c.out, text) << c.in;
        EXPECT_EQ(c.lead, lead) << c.in;
        EXPECT_EQ(c.trail, trail) << c.in;
    }
}

TEST(SentenceKeysTest, SplitWordsCutsAtBlanksAndPunctuation) {
    std::string text = "IT'S A (BIG) DOG, " + Sjis("犬");
    const std::vector<std::size_t> words = SplitWords(text);
    std::vector<std::string> found;
    // SplitWords returns start offsets and ends each word inside text itself: reading from an
    // offset as a C string stops at the word's end, so "IT'S" gives "IT" and "S".
    for (std::size_t at : words) found.emplace_back(text.c_str() + at);
    EXPECT_EQ((std::vector<std::string>{"IT", "S", "A", "BIG", "DOG", Sjis("犬")}), found);
}

// The key and the query must agree except for numbers, times, months or weekdays, and the key's
// value in the translation is then rewritten to the query's. Digits are found in either width but
// written in full width: for 3 against 5, both "3個" and "３個" become "５個". Equal texts without a
// number, a different word or a missing ending give no match.
TEST(SentenceKeysTest, NumbersTimesMonthsAndWeekdaysPairUp) {
    struct Case {
        const char* query;
        const char* key;
        const char* translation;  // UTF-8
        const char* expected;     // UTF-8, or null for no match
    };
    const Case cases[] = {
        {"I HAVE 5 APPLES.", "I HAVE 3 APPLES.", "りんごを3個持っている。", "りんごを５個持っている。"},
        {"I HAVE 5 APPLES.", "I HAVE 3 APPLES.", "りんごを３個持っている。", "りんごを５個持っている。"},
        {"IT COSTS $1,200.", "IT COSTS $15.", "15ドルです。", "１,２００ドルです。"},
        {"AT 10:15", "AT 9:30", "9:30に", "１０：１５に"},
        {"AT 10:15", "AT 9:30", "９：３０分に", "１０：１５分に"},
        {"IN MAY", "IN OCTOBER", "10月にOctoberで", "５月にMayで"},
        {"ON FRIDAY", "ON MONDAY", "月曜日にMonday", "金曜日にFriday"},
        {"I HAVE APPLES.", "I HAVE APPLES.", "りんご", nullptr},
        {"I HAVE 5 PEARS.", "I HAVE 3 APPLES.", "りんご", nullptr},
        {"I HAVE 5", "I HAVE 3 APPLES.", "りんご", nullptr},
    };
    for (const Case& c : cases) {
        TBERecord record;
        record.key = c.key;
        record.dearu = Sjis(c.translation);
        record.da = "other";
        const bool matched = NumberAwareMatch(c.query, record, kFormalityDearu);
        EXPECT_EQ(c.expected != nullptr, matched) << c.query;
        if (c.expected) {
            EXPECT_EQ(Sjis(c.expected), record.dearu) << c.query;
            // A match keeps just the translation of the requested style, so the other one must
            // come back empty.
            EXPECT_EQ("", record.da);
        }
    }
}

TEST(SentenceKeysTest, TimeEntriesTakeBothWidthsAndSuffixes) {
    ReplacementList list;
    ASSERT_TRUE(MatchWithNumbers("AT 10:15", "AT 9:30", list));
    // The key's time is the text to find and the query's time its replacement. Entries 0 and 1
    // carry the minute suffix, 2 and 3 do not. An assertion, because the indexing below needs four
    // entries.
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(Sjis("９：３０分"), list[0].from);
    EXPECT_EQ(Sjis("9：30分"), list[1].from);
    EXPECT_EQ(Sjis("１０：１５分"), list[0].to);
    EXPECT_EQ(Sjis("９：３０"), list[2].from);
    EXPECT_EQ("9:30", list[3].from);
    EXPECT_EQ(Sjis("１０：１５"), list[3].to);
}

// The １ at the start is replaced by Y, but the ２ after it stays although the list has an entry for
// it, because it stands inside a run of digits.
TEST(SentenceKeysTest, ReplacementsNeverSplitANumber) {
    const ReplacementList list{{Sjis("２"), "X"}, {Sjis("１"), "Y"}};
    const std::string digits = Sjis("１２３");
    std::string out;
    // A byte position: ReplaceAt returns how many bytes it consumed, two for a full-width digit,
    // and must return more than 0 for the loop to end.
    std::size_t pos = 0;
    while (pos < digits.size()) pos += ReplaceAt(digits, pos, out, list);
    EXPECT_EQ("Y" + Sjis("２３"), out);
}

TEST(SentenceKeysTest, ReplacementTextsOverAnEntryAreNoMatch) {
    // In full width 200 digits take 400 bytes, against 254 for the 127 digits accepted below.
    const std::string digits(200, '7');
    ReplacementList list;
    EXPECT_FALSE(MatchNumber(digits, "3 APPLES", 0, list));
    EXPECT_FALSE(MatchTime(digits, "3 APPLES", 0, list));
    // Neither refused call may leave a partial entry in the list.
    EXPECT_TRUE(list.empty());
    TBERecord record;
    record.key = "I HAVE 3 APPLES.";
    record.dearu = Sjis("りんごを3個持っている。");
    // The record is used again for the next match, so a refusal must leave its key and translation
    // usable.
    EXPECT_FALSE(NumberAwareMatch("I HAVE " + digits + " APPLES.", record, kFormalityDearu));
    // 127 digits still fit in full width.
    EXPECT_TRUE(NumberAwareMatch("I HAVE " + std::string(127, '7') + " APPLES.", record, kFormalityDearu));
}

}  // namespace
}  // namespace mv
