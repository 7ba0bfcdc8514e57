// What a look-up result shows beyond its names: English forms by inflection
// name, its display text, Japanese forms of its translation, learning counts,
// and the dictionary-based English inflection of entry editors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/analysis/pos_names.h"
#include "engine/browsing/english_entry_inflection.h"
#include "engine/browsing/result_entry_inflections.h"
#include "engine/browsing/tests/browsing_fixture.h"
#include "engine/browsing/ud_dictionary_browsing_single_entry.h"
#include "engine/dictionary/english_word_forms.h"
#include "engine/dictionary/tests/dictionary_fixture.h"
#include "platform/com/bstr.h"

namespace mv::testing {
namespace {

using Names = std::vector<std::u16string>;
using dictcompiler::FinePOSRef;

// Only the leading grammar codes need to be given: {"P"} fills the first of three slots and leaves
// the others empty. Without a base the reading counts as a base form of its own.
FinePOSSource Reading(const char* pos, std::array<std::string, 3> codes = {}, std::optional<FinePOSRef> base = {}) {
    FinePOSSource fp;
    fp.posCode = POSCodeOfName(pos);
    fp.grammarCodes = std::move(codes);
    fp.baseForm = base;
    return fp;
}

// Nouns and verbs with their inflected forms, each form an entry of its own
// that names its base form.
DictionarySource FormsDictionary() {
    DictionarySource source;
    source.number = 7;
    // Returns the index of the new entry, which later forms use to name their base: "bacterium" is
    // 0, "ox" is 3. A paraphrase is added only when there is a translation, so the inflected forms
    // have none.
    const auto add = [&](const std::string& word, FinePOSSource fp, const std::string& translation = {}) {
        if (!translation.empty()) {
            ParaphraseSource pp;
            pp.translation = translation;
            fp.paraphrases.push_back(pp);
        }
        source.entries.push_back(EntrySource{word, {fp}});
        return source.entries.size() - 1;
    };
    // A base form has to be added before its forms, as they refer to its index; the 0 beside it
    // picks the first reading of that entry.
    const std::size_t bacterium = add("bacterium", Reading("N"), "saikin");
    add("bacteria", Reading("N", {"P"}, FinePOSRef{bacterium, 0}));
    // A second plural under another code. Both codes are expected under "Plural", and having two
    // forms changes which one the English inflection accepts.
    add("bacterias", Reading("N", {"PX"}, FinePOSRef{bacterium, 0}));
    const std::size_t ox = add("ox", Reading("N"), "usi");
    add("oxen", Reading("N", {"P"}, FinePOSRef{ox, 0}));
    add("oxes", Reading("N", {"P"}, FinePOSRef{ox, 0}));
    const std::size_t run = add("run", Reading("VI01"), "hasiru");
    add("ran", Reading("VI01", {"X2"}, FinePOSRef{run, 0}));
    // The participle is spelled like its base but is an entry of its own, told apart by its code
    // and its base reference.
    add("run", Reading("VI01", {"XXXD"}, FinePOSRef{run, 0}));
    add("runs", Reading("VI01", {"S"}, FinePOSRef{run, 0}));
    add("running", Reading("VI01", {"XXG"}, FinePOSRef{run, 0}));
    const std::size_t go = add("go", Reading("VI01"), "iku");
    add("went", Reading("VI01", {"X2"}, FinePOSRef{go, 0}));
    // The second code slot holds the words that go with the verb, joined by underscores: "on_to"
    // is read as "on to".
    add("look", Reading("VT01", {"", "on_to", ""}), "mikudasu");
    add("look at", Reading("VT01", {"", "at", ""}), "miru");
    add("set out on", Reading("VT01", {"", "out_on", ""}), "hajimeru");
    add("get at", Reading("VT01", {"", "by", ""}), "tassuru");
    add("chat", Reading("VT01", {"", "at", ""}), "hanasu");
    add("swift", Reading("ADJ"), "hayai");
    return source;
}

class ResultEntryTest : public BrowsingFixture {
protected:
    // The base fixture is built first, so its directory exists by the time the dictionary is
    // written there and opened.
    ResultEntryTest() : dictionary(OpenWritten(dir, FormsDictionary(), CompiledFormat::k50, "forms.sdej")) {}

    // Takes the current entry and its current reading without checking that there is one, so the
    // word must be in FormsDictionary().
    FinePOS_EX ReadingOf(const std::string& word) {
        return dictionary.LookupCString(word.c_str()).Current().FinePOSes().Current();
    }
    // Uses the first paraphrase of the reading, so it suits only words added with a translation:
    // "bacterium" or "run", but not "ran" or "oxen".
    ComPtr<IDictionaryLookupResultEntry> ResultOf(const std::string& word) {
        const FinePOS_EX fp = ReadingOf(word);
        const auto results = MakeLookupResultEntry(nullptr, dictionary, fp, fp.Paraphrases().Current());
        EXPECT_EQ(1u, results.size());
        return As<IDictionaryLookupResultEntry>(results.front().Get());
    }

    Dictionary_EX dictionary;
};

Names Source(IDictionaryLookupResultEntry* entry, std::u16string_view name) {
    Bstr n{name};
    Variant texts;
    // An unknown inflection name is no failure: the call still returns S_OK and the list is just
    // empty.
    EXPECT_EQ(S_OK, entry->get_SourceInflection(n.Get(), &texts));
    return Texts(texts);
}

Names Translation(IDictionaryLookupResultEntry* entry, std::u16string_view name) {
    Bstr n{name};
    Variant texts;
    EXPECT_EQ(S_OK, entry->get_TranslationInflection(n.Get(), &texts));
    return Texts(texts);
}

TEST_F(ResultEntryTest, EnglishFormsByInflectionName) {
    const auto noun = ResultOf("bacterium");
    EXPECT_EQ((Names{u"bacteria", u"bacterias"}), Source(noun.Get(), u"Plural"));
    EXPECT_EQ((Names{u"bacterium"}), Source(noun.Get(), u"Singular"));
    EXPECT_TRUE(Source(noun.Get(), u"Past").empty()) << "a noun shows no verb forms";
    EXPECT_TRUE(Source(noun.Get(), u"Adjective Comparitive").empty());
    // The base form counts too: "bacterium", "bacteria" and "bacterias".
    EXPECT_EQ(3u, Source(noun.Get(), u"Match Any Inflection").size());

    const auto verb = ResultOf("run");
    EXPECT_EQ((Names{u"ran"}), Source(verb.Get(), u"Past"));
    EXPECT_EQ((Names{u"run"}), Source(verb.Get(), u"Past Participle"));
    EXPECT_EQ((Names{u"runs"}), Source(verb.Get(), u"3rd Person"));
    EXPECT_EQ((Names{u"running"}), Source(verb.Get(), u"Present Participle"));
    // The entry gives nothing under "Infinitive", although "run" itself is the base form and nouns
    // do show theirs under "Singular".
    EXPECT_TRUE(Source(verb.Get(), u"Infinitive").empty());
    EXPECT_TRUE(Source(verb.Get(), u"Plural").empty());
    EXPECT_TRUE(Source(verb.Get(), u"No Such Name").empty());

    // Every form is kept by a name that takes every form.
    EXPECT_EQ(3u, InflectedFormsForName(ReadingOf("bacterium"), u"Adjective Comparitive").size());
}

TEST_F(ResultEntryTest, AVerbReadsWithTheWordsOfItsCodes) {
    // The words of the code are added after the verb, with spaces in place of the underscore.
    EXPECT_EQ(u"look on to", SourceTextOfFinePOS(ReadingOf("look")));
    EXPECT_EQ(u"go", SourceTextOfFinePOS(ReadingOf("go")));
    // A phrase stored whole is not read with its words twice.
    EXPECT_EQ(u"look at", SourceTextOfFinePOS(ReadingOf("look at")));
    // The comparison takes all the words of the code together: the phrase already ends in "out
    // on", so nothing is added.
    EXPECT_EQ(u"set out on", SourceTextOfFinePOS(ReadingOf("set out on")));
    // The phrase ends in "at" but the code says "by", so the word is added even though another one
    // is already there.
    EXPECT_EQ(u"get at by", SourceTextOfFinePOS(ReadingOf("get at")));
    EXPECT_EQ(u"chat at", SourceTextOfFinePOS(ReadingOf("chat"))) << "a word that merely ends like the code";
    EXPECT_EQ((Names{u"look at"}), Source(ResultOf("look at").Get(), u"Match Any Inflection"));
    EXPECT_EQ((Names{u"look on to"}), Source(ResultOf("look").Get(), u"Match Any Inflection"));
    // No other entry names "look" as its base, so there is no past form to show.
    EXPECT_TRUE(Source(ResultOf("look").Get(), u"Past").empty());
}

TEST_F(ResultEntryTest, JapaneseFormsAndThePattern) {
    const auto noun = ResultOf("bacterium");
    // Unlike the source side, an unknown name does not give an empty list here but falls back to
    // the plain translation.
    EXPECT_EQ((Names{u"\u3055\u3044\u304d"}), Translation(noun.Get(), u"No Such Name")) << "the dictionary form";
    Bstr pattern;
    ASSERT_EQ(S_OK, noun->get_TranslationInflectionPattern(pattern.ReleaseAndGetAddressOf()));
    // A noun has no form to show as its pattern and reports this fixed word instead.
    EXPECT_EQ(u"Unknown", pattern.Str());

    const auto verb = ResultOf("run");
    const Names past = Translation(verb.Get(), u"Past");
    ASSERT_EQ(1u, past.size());
    EXPECT_FALSE(past.front().empty());
    EXPECT_NE(u"iku", past.front());
    ASSERT_EQ(S_OK, verb->get_TranslationInflectionPattern(pattern.ReleaseAndGetAddressOf()));
    // For a verb the pattern is its past form, so both calls must agree.
    EXPECT_EQ(past.front(), pattern.Str());
}

TEST_F(ResultEntryTest, EnglishInflectionPrefersTheDictionarysForms) {
    struct Case {
        std::string word;
        int code;
        std::string expected;
    };
    // Where InflectByRule() is expected, the row checks that the rules were used, not what they
    // spell. "bacterium" has 9 letters and its plurals 8 and 9, so neither is longer and the rules
    // apply. For "ox" both "oxen" and "oxes" have 4 letters against 2, and the first wins. "walk"
    // is not in the dictionary at all.
    const Case cases[] = {
        {"bacterium", 3, InflectByRule("bacterium", 3)},  // two forms, neither longer than the word
        {"ox", 3, "oxen"},                                // two forms: the first of the longest
        {"run", 5, "ran"},
        {"Run", 5, "Ran"},  // the word's capital is kept
        {"run", 8, "run"},
        {"run", 6, "runs"},
        {"run", 7, "running"},
        {"run", 4, InflectByRule("run", 4)},  // the infinitive takes the rules
        {"run", 2, InflectByRule("run", 2)},
        {"go", 5, InflectByRule("go", 5)},  // "went" begins with another letter
        {"swift", 5, InflectByRule("swift", 5)},  // no verb of that name
        {"walk", 5, "walked"},
        {"", 5, InflectByRule("", 5)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, InflectEnglishEntryText(c.word, c.code, dictionary)) << c.word;
}

// One plural, shorter than the word, is taken as it is.
TEST_F(BrowsingFixture, EnglishInflectionTakesASingleShorterPlural) {
    // A dictionary of its own is needed, as FormsDictionary() has two plurals for this word.
    // "bacteria" is shorter, 8 letters against 9, yet accepted: the length matters only when there
    // are several forms to choose from.
    DictionarySource source;
    source.entries.push_back(EntrySource{"bacterium", {Reading("N")}});
    source.entries.push_back(EntrySource{"bacteria", {Reading("N", {"P"}, FinePOSRef{0, 0})}});
    const Dictionary_EX dictionary = OpenWritten(dir, source, CompiledFormat::k50, "plural.sdej");
    EXPECT_EQ("bacteria", InflectEnglishEntryText("bacterium", 3, dictionary));
}

// ---------------------------------------------------------------- learning counts

struct Scores {
    std::int16_t finePOS = 0;
    std::int16_t paraphrase = 0;
    int priority = 0;
    // Written to the reading as its domain-only mark.
    bool secondary = false;
};

// A result over a temporary dictionary, which keeps learning weights.
ComPtr<IDictionaryLookupResultEntry_LearningData> TemporaryResult(Dictionary_EX& dictionary, const Scores& scores) {
    // Adds a new reading on each call, so one dictionary can serve several results with different
    // scores. The dictionary is changed here, hence the plain reference.
    FinePOS_EX fp = dictionary.Get()->AddEntry("word").AddFinePOS();
    fp.EntryRep()->SetPOSCode(fp.Id(), POSCodeOfName("N"));
    fp.EntryRep()->SetFinePOSWeight(fp.Id(), scores.finePOS);
    fp.EntryRep()->SetPriority(fp.Id(), scores.priority);
    // Set apart from the priority, because the two together decide between 1 and -1 in the tests
    // below.
    fp.EntryRep()->SetFinePOSDomainOnly(fp.Id(), scores.secondary);
    Paraphrase_EX pp = fp.AddParaphrase();
    pp.EntryRep()->SetTranslation(pp.Id(), "kotoba");
    pp.EntryRep()->SetParaphraseWeight(pp.Id(), scores.paraphrase);
    return As<IDictionaryLookupResultEntry_LearningData>(MakeLookupResultEntry(nullptr, dictionary, fp, pp).front().Get());
}

float Count(IDictionaryLookupResultEntry_LearningData* entry, bool byDefault = false) {
    Bstr name{std::u16string_view(u"Singular")};
    // Starts outside the range of -1 to 1, so a call that returns S_OK without writing a count is
    // noticed.
    float count = 99.0f;
    EXPECT_EQ(S_OK, byDefault ? entry->get_DefaultLearningCount(name.Get(), &count)
                              : entry->get_LearningCount(name.Get(), &count));
    return count;
}

// Hands the result code back unchecked, since some tests expect a refusal.
HRESULT SetCount(IDictionaryLookupResultEntry_LearningData* entry, float count) {
    Bstr name{std::u16string_view(u"Singular")};
    return entry->put_LearningCount(name.Get(), count);
}

TEST(LearningCounts, DefaultsFromTheScores) {
    struct Case {
        std::int16_t finePOS, paraphrase;
        float expected;
    };
    // The figures agree with the square root of the mean of both scores over 32768, with the sign
    // kept. For 8192 and 0 the mean is 4096, or 0.125, and its root is 0.35355339. For 32767 twice
    // it is the root of 0.99996948, or 0.99998474.
    const Case cases[] = {{8192, 0, 0.35355339f}, {32767, 32767, 0.99998474f}, {-32768, -32768, -1.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        const auto entry = TemporaryResult(dictionary, {c.finePOS, c.paraphrase});
        EXPECT_NEAR(c.expected, Count(entry.Get(), true), 1e-5) << c.finePOS;
        // As long as no count has been set, the current count equals the default.
        EXPECT_NEAR(c.expected, Count(entry.Get()), 1e-5) << c.finePOS;
    }
}

TEST(LearningCounts, SetReadAndReset) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    const auto entry = TemporaryResult(dictionary, {8192, 0});
    // Both ends of the range, 1 and -1, are accepted values.
    EXPECT_EQ(S_OK, SetCount(entry.Get(), 1.0f));
    EXPECT_FLOAT_EQ(1.0f, Count(entry.Get()));
    EXPECT_EQ(S_OK, SetCount(entry.Get(), 0.5f));
    EXPECT_NEAR(0.5f, Count(entry.Get()), 1e-5);
    EXPECT_EQ(S_OK, SetCount(entry.Get(), -0.2f));
    EXPECT_NEAR(-0.2f, Count(entry.Get()), 1e-5);
    EXPECT_EQ(S_OK, SetCount(entry.Get(), -1.0f));
    EXPECT_FLOAT_EQ(-1.0f, Count(entry.Get())) << "switched off";
    // NaN needs a case of its own: it compares false with both limits, so a check for "below -1 or
    // above 1" would let it pass.
    for (float refused : {1.5f, -1.01f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_EQ(E_INVALIDARG, SetCount(entry.Get(), refused));
    }
    EXPECT_FLOAT_EQ(-1.0f, Count(entry.Get())) << "nothing stored by a refused value";
    Bstr name{std::u16string_view(u"Singular")};
    EXPECT_EQ(S_OK, entry->ResetLearningCount(name.Get()));
    // Back to the figure for the first scores, 8192 and 0, so the counts set in between have not
    // replaced the default.
    EXPECT_NEAR(0.35355339f, Count(entry.Get()), 1e-5);
}

TEST_F(BrowsingFixture, PreferredAndSecondaryWithAndWithoutALearningInterface) {
    Dictionary_EX temporary = Dictionary_EX::CreateTemporaryDictionary();
    // Both scores are 0, which alone would give a count of 0; priority 4 moves it to 1, or to -1
    // with the secondary mark. The temporary result lives until the end of the statement, so the
    // raw pointer stays valid during the call.
    EXPECT_FLOAT_EQ(-1.0f, Count(TemporaryResult(temporary, {0, 0, 4, true}).Get()));
    EXPECT_FLOAT_EQ(1.0f, Count(TemporaryResult(temporary, {0, 0, 4, false}).Get()));

    DictionarySource source;
    FinePOSSource fp = Reading("N");
    fp.priority = 4;
    // The same mark as in the first temporary result, which counted as -1. Here the expected count
    // is 1, because the mark has no effect without a learning interface.
    fp.domainOnly = true;
    ParaphraseSource pp;
    pp.translation = "kotoba";
    fp.paraphrases.push_back(pp);
    source.entries.push_back(EntrySource{"word", {fp}});
    const Dictionary_EX compiled = OpenWritten(dir, source, CompiledFormat::k50, "preferred.sdej");
    // What follows only means something if the compiled dictionary really has no learning
    // interface, so the test stops here otherwise.
    ASSERT_EQ(nullptr, compiled.GetLearningInterface(true));
    const FinePOS_EX reading = compiled.Lookup("word").Current().FinePOSes().Current();
    const auto entry = As<IDictionaryLookupResultEntry_LearningData>(
        MakeLookupResultEntry(nullptr, compiled, reading, reading.Paraphrases().Current()).front().Get());
    EXPECT_FLOAT_EQ(1.0f, Count(entry.Get()));
    EXPECT_EQ(S_OK, SetCount(entry.Get(), 0.5f)) << "nothing to store, and no failure";
    // The 0.5 was accepted but not kept, so the count still comes from the priority.
    EXPECT_FLOAT_EQ(1.0f, Count(entry.Get()));
}

}  // namespace
}  // namespace mv::testing
