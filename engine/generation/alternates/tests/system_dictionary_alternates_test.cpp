// Alternates from the system dictionary the build made, for a sentence word
// described as the output writer describes it.

#include <gtest/gtest.h>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/grammar_categories.h"
#include "engine/dictionary/japanese_categories.h"
#include "engine/dictionary/open_compiled_dictionary.h"
#include "engine/generation/alternates/alternate_learning.h"
#include "engine/generation/alternates/chosen_inflection.h"
#include "engine/generation/japanese_text_writer.h"
#include "engine/generation/alternates/tests/alternates_fixture.h"

namespace mv::testing {
namespace {

// The word description the writer gives a translation of that reading.
AltWordInfo WriterInfo(const FinePOS_EX& reading, const Paraphrase_EX& translation) {
    AltWordInfo info;
    info.trgPOS = static_cast<std::uint16_t>(JapaneseCategoryToConjugationCode(translation.ConjugationClass()));
    info.dictWordLen = RomajiLengthOfTranslation(translation, "", 0);
    info.srcPOS = static_cast<std::uint32_t>(POSCodeToGrammarCategory(reading.POSCode()));
    return info;
}

// Takes one dictionary pair as the sentence's word, builds the word set for it in the polite past,
// picks another verb out of the reports and expects that verb back with the same ending. The set
// is then used again for a plain past form, so one set has to serve several forms of the verb.
TEST(SystemDictionaryAlternates, VerbOfASentenceAndItsAlternateInTheSameForm) {
    const Dictionary_EX dictionary = OpenCompiledDictionaryFile(MV_SYSDICT_FILE);
    // The reading of "eat" whose first translation is 食べる.
    std::optional<EntryPairHandles> sentencePair;
    // The outer loops still step once after a match, before their conditions see it, so the pair
    // is taken from the current reading and translation at the moment of the match.
    for (auto entry = dictionary.Lookup("eat"); !entry.AtEnd() && !sentencePair; entry.Next())
        for (auto fp = entry.Current().FinePOSes(); !fp.AtEnd() && !sentencePair; fp.Next())
            for (auto pp = fp.Current().Paraphrases(); !pp.AtEnd(); pp.Next())
                if (Utf8(pp.Current().Translation()) == "食べる") {
                    sentencePair.emplace(fp.Current(), pp.Current());
                    break;
                }
    // Fatal, because the next line reads through the optional.
    ASSERT_TRUE(sentencePair);
    const AltWordInfo info = WriterInfo(sentencePair->finePOS, sentencePair->paraphrase);

    Reports reports;
    AlternateWordSettings settings{{dictionary}, 2};
    auto set = NewAlternateWordSet("eat", Sjis("食べました"), info, settings, reports.Callback());
    ASSERT_TRUE(set);
    ASSERT_GE(reports.all.size(), 2u);
    EXPECT_EQ(Utf8(reports.all[0].translation), "食べる");
    EXPECT_EQ(Utf8(set->sentenceBaseForm), "食べる");
    // The trailing text is romaji: "sita" spells した, the end of 食べました.
    EXPECT_EQ(set->sentenceTrailingText, "sita");

    // Points into reports.all, so no report may be added while it is in use.
    const ReportedAlternate* eat = nullptr;
    for (const auto& a : reports.all)
        if (Utf8(a.translation) == "食う") eat = &a;
    ASSERT_NE(eat, nullptr);
    // Each call gets its own copy of the pair, which leaves the report intact for the second call
    // below.
    const ChosenInflection chosen =
        BuildChosenInflection(Sjis("食べました"), info, *set, std::make_unique<EntryPairHandles>(*eat->pair));
    ASSERT_TRUE(chosen.text);
    // 食べる keeps 食べ before ました, while 食う changes to 食い, so swapping the stem alone would not pass.
    EXPECT_EQ(Utf8(*chosen.text), "食いました");
    EXPECT_EQ(chosen.info.dictID, dictionary.DictionaryNumber());
    EXPECT_EQ(chosen.info.trgPOS & 0xFF, ConjugationCode("VCw"));

    // The same verb elsewhere in the text, in another form.
    EXPECT_TRUE(CheckWordMatchesSet("ate", Sjis("食べた"), info, false, true, *set));
    const ChosenInflection past =
        BuildChosenInflection(Sjis("食べた"), info, *set, std::make_unique<EntryPairHandles>(*eat->pair));
    ASSERT_TRUE(past.text);
    // Before た the stem of 食う ends in a small っ, unlike the 食い expected above.
    EXPECT_EQ(Utf8(*past.text), "食った");
}

}  // namespace
}  // namespace mv::testing
