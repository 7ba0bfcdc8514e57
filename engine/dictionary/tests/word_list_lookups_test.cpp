// Word lists answered by looking words up in a dictionary.

#include "engine/dictionary/word_list_lookups.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/temporary_dictionary.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

// Names which one of the three sentence flags AddReading sets; a reading gets at most one, so each
// list can be tested apart from the others.
enum Flag { kNone, kCannotBegin, kCannotEnd, kCannotBeginAndEnd };

// Adds a new entry on each call, even for a headword that differs from an earlier one only in
// case. "May" and "may" thus stay two entries, each with its own flag.
void AddReading(const Dictionary_EX& dictionary, const std::string& headword, Flag flag, const char* pos = "N") {
    Entry_EX entry = dictionary->AddEntry(headword);
    FinePOS_EX fp = entry.AddFinePOS();
    entry->SetPOSCode(fp.Id(), POSCodeOfName(pos));
    if (flag == kCannotBegin) entry->SetCannotBeginSentence(fp.Id(), true);
    if (flag == kCannotEnd) entry->SetCannotEndSentence(fp.Id(), true);
    if (flag == kCannotBeginAndEnd) entry->SetCannotBeginAndEndSentence(fp.Id(), true);
}

// A word to ask for and the answer expected from each of the three lists.
struct ListCase {
    const char* word;
    bool begin;
    bool end;
    bool beginAndEnd;
};

// A lower-case word is judged only by entries with a lower-case headword:
// the month is no reason for "may" not to begin a sentence.
TEST(FlagWordLists, LowerCaseWordsIgnoreCapitalisedEntries) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    AddReading(dictionary, "May", kCannotBegin);
    AddReading(dictionary, "may", kNone);
    AddReading(dictionary, "Etc", kCannotEnd);
    AddReading(dictionary, "etc", kCannotEnd);
    AddReading(dictionary, "3D", kCannotBeginAndEnd);
    AddReading(dictionary, "\x83\x41\x83\x43", kCannotBegin);
    CannotBeginSentInterface_Lookup begin(dictionary.Get());
    CannotEndSentInterface_Lookup end(dictionary.Get());
    CannotBeginAndEndSentInterface_Lookup beginAndEnd(dictionary.Get());

    // "may" is judged by the unflagged entry alone. "May" and "MAY" find both entries, and one
    // flagged reading is enough for a yes. "3d" still takes its flag from "3D": the capital inside
    // that headword does not rule the entry out.
    const ListCase cases[] = {
        {"may", false, false, false},  {"May", true, false, false},   {"MAY", true, false, false},
        {"etc", false, true, false},   {"Etc", false, true, false},   {"3d", false, false, true},
        {"\x83\x41\x83\x43", true, false, false}, {"unknown", false, false, false}, {"", false, false, false},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(begin.Contains(c.word), c.begin) << c.word;
        EXPECT_EQ(end.Contains(c.word), c.end) << c.word;
        EXPECT_EQ(beginAndEnd.Contains(c.word), c.beginAndEnd) << c.word;
    }
    // A word far longer than any headword is simply not in the list.
    EXPECT_FALSE(begin.Contains(std::string(300, 'M').c_str()));
}

struct PeriodCase {
    const char* headword;
    bool canUseUp;
    bool singleWord;
};

TEST(FlagWordLists, HeadwordsWithPeriods) {
    // "a.m. ante" has its periods in the first word but is not a single word. In "et al." the
    // period comes only after the space, so both answers are no. The leading spaces of "  U.S." do
    // not stop it from being a single word, though it cannot use up a period. "e.g" shows that the
    // period need not be the last character.
    const PeriodCase cases[] = {
        {"etc.", true, true},       {"a.m. ante", true, false}, {"et al.", false, false},
        {"  U.S.", false, true},    {"no period", false, false}, {"e.g", true, true},
    };
    for (const PeriodCase& c : cases) {
        // A fresh dictionary for each case keeps the headwords from answering for one another.
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        AddReading(dictionary, c.headword, kNone);
        EXPECT_EQ(CanUseUpPeriodInterface_Lookup(dictionary.Get()).Contains(c.headword), c.canUseUp) << c.headword;
        EXPECT_EQ(SingleWordsWithPeriodsInterface_Lookup(dictionary.Get()).Contains(c.headword), c.singleWord)
            << c.headword;
    }
}

TEST(LowerCaseWordList, AsksWhetherTheLowerCaseWordExists) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    AddReading(dictionary, "Paris", kNone);
    AddReading(dictionary, "apple", kNone);
    LowerCaseWordsInterface_Lookup list(dictionary.Get());
    // The question is about the lower-case form: "Paris" becomes "paris", and the capitalised
    // headword does not count as that. "Apple" becomes "apple", which is there.
    EXPECT_FALSE(list.Contains("Paris"));
    EXPECT_FALSE(list.Contains("paris"));
    EXPECT_TRUE(list.Contains("Apple"));
    EXPECT_TRUE(list.Contains("APPLE"));
    EXPECT_FALSE(list.Contains("pear"));
}

TEST(GrammaticalFormWordList, PrepositionsArticlesAndConjunctions) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    AddReading(dictionary, "of", kNone, "PREP");
    AddReading(dictionary, "the", kNone, "ART");
    AddReading(dictionary, "after", kNone, "CONJafter");
    AddReading(dictionary, "run", kNone, "VI01");
    // A phrase category is never a word's part of speech here, whatever its name.
    Entry_EX phrase = dictionary->AddEntry("phrase");
    // The code is that of a preposition moved up by 15000, so a list that looked at the name alone
    // would take the phrase for one.
    phrase->SetPOSCode(phrase.AddFinePOS().Id(), 15000 + POSCodeOfName("PREP"));
    GrammaticalFormWordsInterface_Lookup list(dictionary.Get());
    for (const char* word : {"of", "The", "after"}) EXPECT_TRUE(list.Contains(word)) << word;
    for (const char* word : {"run", "phrase", "unknown"}) EXPECT_FALSE(list.Contains(word)) << word;
}

TEST(CompiledWordLists, CompiledDictionariesHandOutTheLists) {
    // Both file formats go through the same checks, each with a directory of its own.
    for (CompiledFormat format : {CompiledFormat::k50, CompiledFormat::k40}) {
        TempDir dir;
        DictionarySource source;
        source.entries.push_back(SimpleEntry("apple"));
        source.entries.push_back(SimpleEntry("Mr."));
        source.entries.back().finePOSes[0].cannotEndSentence = true;
        Dictionary_EX dictionary = OpenWritten(dir, source, format);

        // Stops the test when there is no list, since the next lines use the pointer without
        // looking at it.
        ASSERT_NE(dictionary.GetCannotEndSentInterface(), nullptr);
        EXPECT_TRUE(dictionary.GetCannotEndSentInterface()->Contains("Mr."));
        EXPECT_FALSE(dictionary.GetCannotBeginSentInterface()->Contains("Mr."));
        EXPECT_TRUE(dictionary.GetCanUseUpPeriodInterface()->Contains("Mr."));
        // The headword is "Mr.", so the case of the word asked for makes no difference.
        EXPECT_TRUE(dictionary.GetSingleWordsWithPeriodsInterface()->Contains("MR."));
        EXPECT_TRUE(dictionary.GetLowerCaseWordsInterface()->Contains("Apple"));
        // Two requests give the same pointer, so the dictionary hands out one list instead of
        // making a new one for each call.
        EXPECT_EQ(dictionary.GetLowerCaseWordsInterface(), dictionary.GetLowerCaseWordsInterface());
        // The older format has no flag for words that cannot begin and end a sentence.
        EXPECT_EQ(dictionary.GetCannotBeginAndEndSentInterface() != nullptr, format == CompiledFormat::k50);
    }
}

}  // namespace
}  // namespace mv::testing
