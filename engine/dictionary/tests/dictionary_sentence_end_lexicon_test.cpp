// The sentence-end rules of the pipeline reading a dictionary's word lists.

#include "engine/dictionary/dictionary_sentence_end_lexicon.h"

#include <gtest/gtest.h>

#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

TEST(DictionarySentenceEndLexicon, AnswersFromTheDictionaryLists) {
    TempDir dir;
    DictionarySource source;
    source.entries.push_back(SimpleEntry("etc."));
    source.entries.push_back(SimpleEntry("May"));
    // The flag belongs to the entry pushed last, so it must be set before the next push_back moves
    // back() on to "Mr.".
    source.entries.back().finePOSes[0].cannotBeginSentence = true;
    source.entries.push_back(SimpleEntry("Mr."));
    source.entries.back().finePOSes[0].cannotEndSentence = true;
    source.hasIdiomTable = true;
    // Offsets count from the pattern's first character: 1 is the first period of "e.g.", and 5 is
    // the first apostrophe of "rock 'n' roll".
    source.idioms[0] = {{"e.g.", 1}, {"broken", -4}};
    source.idioms[5] = {{"rock 'n' roll", 5}};
    Dictionary_EX dictionary = OpenWritten(dir, source);

    DictionarySentenceEndLexicon lexicon(dictionary);
    EXPECT_EQ(lexicon.CannotBeginSent("May"), true);
    // This list minds case, whereas LowerCaseWord below accepts "Etc." for the stored headword
    // "etc.".
    EXPECT_EQ(lexicon.CannotBeginSent("may"), false);
    EXPECT_EQ(lexicon.CannotEndSent("Mr."), true);
    EXPECT_EQ(lexicon.CanUseUpPeriod("etc."), true);
    EXPECT_EQ(lexicon.SingleWordWithPeriods("etc."), true);
    EXPECT_EQ(lexicon.LowerCaseWord("Etc."), true);
    // "May" carries just the cannot-begin flag. The dictionary has the list, so the answer is a
    // firm false and not nullopt.
    EXPECT_EQ(lexicon.CannotBeginAndEndSent("May"), false);

    const PunctuationIdiomList* periods = lexicon.IdiomsForPunctuation(u".");
    ASSERT_NE(periods, nullptr);
    ASSERT_EQ(periods->size(), 2u);
    EXPECT_EQ((*periods)[0].pattern, "e.g.");
    EXPECT_EQ((*periods)[0].markOffset, 1u);
    // The stored -4 comes out as 6, the length of "broken" and so one past its last index.
    EXPECT_EQ((*periods)[1].markOffset, 6u);  // an offset before the text can never match
    // The curly mark U+2019 is asked for, yet the idiom text itself is spelled with plain
    // apostrophes.
    const PunctuationIdiomList* quotes = lexicon.IdiomsForPunctuation(u"\u2019");
    ASSERT_NE(quotes, nullptr);
    EXPECT_EQ(quotes->at(0).pattern, "rock 'n' roll");
    EXPECT_EQ(lexicon.IdiomsForPunctuation(u","), nullptr);
    EXPECT_EQ(lexicon.IdiomsForPunctuation(u""), nullptr);
}

TEST(DictionarySentenceEndLexicon, ListsADictionaryLacksAreMissing) {
    Dictionary_EX temporary = Dictionary_EX::CreateTemporaryDictionary();
    temporary->AddEntry("etc.");
    SentenceEndLexiconList lexicons = MakeSentenceEndLexicons({temporary});
    ASSERT_EQ(lexicons.size(), 1u);
    const SentenceEndLexicon& lexicon = *lexicons[0];
    // The word is an entry here, but nullopt says that the dictionary has no such list, which
    // callers must keep apart from a false meaning "not in the list".
    EXPECT_EQ(lexicon.CanUseUpPeriod("etc."), std::nullopt);
    EXPECT_EQ(lexicon.CannotBeginSent("etc."), std::nullopt);
    EXPECT_EQ(lexicon.LowerCaseWord("etc."), std::nullopt);
    EXPECT_EQ(lexicon.IdiomsForPunctuation(u"."), nullptr);
}

}  // namespace
}  // namespace mv::testing
