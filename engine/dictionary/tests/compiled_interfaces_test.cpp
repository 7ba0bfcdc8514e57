// Optional interfaces of compiled dictionaries, asked for by name.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/dictionary/compiled_dictionary.h"
#include "engine/dictionary/tests/dictionary_fixture.h"

namespace mv::testing {
namespace {

// Three headwords, and a word list that overlaps them in part: "and" is listed without being an
// entry, while "run" is an entry that is not listed. The idiom table is optional because one test
// needs a dictionary without it.
DictionarySource WordSource(bool idioms) {
    DictionarySource source;
    for (const char* word : {"of", "the", "run"}) source.entries.push_back(SimpleEntry(word));
    source.grammaticalFormWords = {"the", "of", "and", "\x83\x41"};
    if (idioms) {
        // The table is switched on separately from its contents, so kinds without idioms still
        // belong to an existing table.
        source.hasIdiomTable = true;
        source.idioms[3] = {{"so-called", 2}, {"well-known", 4}};
        source.idioms[0] = {{"e.g.", 1}};
    }
    return source;
}

class CompiledInterfaces : public ::testing::TestWithParam<CompiledFormat> {
protected:
    // A member, so the folder outlives the dictionaries opened in the test body; gtest builds a
    // new fixture, and so a new folder, for each test.
    TempDir dir_;
};

// Names are matched by exact spelling and case, and repeated requests return the same object. The
// source has an idiom table because the idiom interface would otherwise be null.
TEST_P(CompiledInterfaces, OneObjectPerExactName) {
    Dictionary_EX dictionary = OpenWritten(dir_, WordSource(true), GetParam());
    for (const char* name : {"DictionaryLearningInterface", "MiscelaneousDictionaryInfoInterface",
                             "AlmightyIdiomInterface_", "GrammaticalFormWordsInterface_"}) {
        DictionaryInterface_* first = dictionary.GetInterfaceByName(name);
        ASSERT_NE(first, nullptr) << name;
        EXPECT_EQ(dictionary.GetInterfaceByName(name), first) << name;
    }
    EXPECT_EQ(dictionary.GetInterfaceByName("dictionarylearninginterface"), nullptr);
    EXPECT_EQ(dictionary.GetInterfaceByName("NoSuchInterface"), nullptr);
    EXPECT_EQ(dictionary.GetInterfaceByName("UDBrowsingAndEditingInterface"), nullptr);
    if (GetParam() == CompiledFormat::k40) {
        EXPECT_EQ(dictionary.GetCannotBeginAndEndSentInterface(), nullptr);
    }
}

TEST_P(CompiledInterfaces, LearningNeedsAWeightsFileOnlyWhenAskedSo) {
    Dictionary_EX dictionary = OpenWritten(dir_, WordSource(false), GetParam());
    // The argument asks for an interface that has a weights file. None is set yet, so the answer
    // is null, while passing false still gives the object.
    EXPECT_EQ(dictionary.GetLearningInterface(true), nullptr);
    Dictionary_EX::LearningInterface* learning = dictionary.GetLearningInterface(false);
    ASSERT_NE(learning, nullptr);
    EXPECT_FALSE(learning->HasStatsFile());

    // Naming a file is enough: none has been created in this folder by the test.
    learning->SetStatsFile((dir_ / "test - Weights.xml").c_str());
    EXPECT_EQ(dictionary.GetLearningInterface(true), learning);

    Entry_EX entry = Collect(dictionary.Lookup("run")).at(0);
    FinePOS_EX fp = entry.FinePOSes().Current();
    Paraphrase_EX pp = fp.Paraphrases().Current();
    // A recognisable start value, which shows that a failed GetWeight leaves the caller's variable
    // alone.
    float weight = 0.5f;
    EXPECT_FALSE(learning->GetWeight(fp, pp, weight));
    EXPECT_EQ(weight, 0.5f);
    // A weight of -1 marks the translation as disabled, and resetting the weight lifts that again.
    learning->SetWeight(fp, pp, -1.0f);
    EXPECT_TRUE(learning->IsDisabled(fp, pp));
    learning->ResetWeight(fp, pp);
    EXPECT_FALSE(learning->IsDisabled(fp, pp));
}

TEST_P(CompiledInterfaces, MiscellaneousFigures) {
    Dictionary_EX dictionary = OpenWritten(dir_, WordSource(false), GetParam());
    auto* info = dictionary.GetMiscelaneousDictionaryInfoInterface();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->NumberOfEntries(), 3);
    // Uses the default file name of OpenWritten, so the two must stay in step.
    EXPECT_EQ(info->FileSize(), static_cast<int>(std::filesystem::file_size(dir_ / "test.sdej")));
    EXPECT_FALSE(info->IsModifiable());
}

TEST_P(CompiledInterfaces, IdiomsOnlyWithAnIdiomTable) {
    EXPECT_EQ(OpenWritten(dir_, WordSource(false), GetParam()).GetAlmightyIdiomInterface(), nullptr);

    // Both dictionaries would get the same default file name, so the second needs its own folder.
    TempDir other;
    Dictionary_EX dictionary = OpenWritten(other, WordSource(true), GetParam());
    AlmightyIdiomInterface_* idioms = dictionary.GetAlmightyIdiomInterface();
    ASSERT_NE(idioms, nullptr);
    const std::vector<IdiomRecord>* dashes = idioms->IdiomsOfKind(3);
    ASSERT_NE(dashes, nullptr);
    ASSERT_EQ(dashes->size(), 2u);
    EXPECT_EQ((*dashes)[1].text, "well-known");
    EXPECT_EQ((*dashes)[1].value, 4);
    EXPECT_EQ(idioms->IdiomsOfKind(3), dashes);  // read once and kept
    // Punctuation is mapped to a kind first, so the dash gives the very list of kind 3 and the
    // full stop that of kind 0.
    EXPECT_EQ(idioms->IdiomsForPunctuation(u"\u2014"), dashes);
    EXPECT_EQ(idioms->IdiomsForPunctuation(u"."), idioms->IdiomsOfKind(0));
    // Kind 7 exists but has no idioms, so its list is empty; kind 8 is out of range and gives
    // null. Callers have to tell the two apart.
    EXPECT_TRUE(idioms->IdiomsOfKind(7)->empty());
    EXPECT_EQ(idioms->IdiomsOfKind(8), nullptr);
    EXPECT_EQ(idioms->IdiomsForPunctuation(u","), nullptr);
    EXPECT_EQ(idioms->IdiomsForPunctuation(u"a"), nullptr);
}

// Letter case is ignored for ASCII letters but not inside a double-byte character: the trail bytes
// 0x41 and 0x61 differ just as "A" and "a" do, yet the second character must not be found.
TEST_P(CompiledInterfaces, GrammaticalFormWords) {
    Dictionary_EX dictionary = OpenWritten(dir_, WordSource(false), GetParam());
    GrammaticalFormWordsInterface_* words = dictionary.GetGrammaticalFormWordsInterface();
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(words->Contains("the"));
    EXPECT_TRUE(words->Contains("OF"));
    EXPECT_TRUE(words->Contains("And"));
    EXPECT_TRUE(words->Contains("\x83\x41"));
    EXPECT_FALSE(words->Contains("\x83\x61"));
    EXPECT_FALSE(words->Contains("run"));
    EXPECT_FALSE(words->Contains(""));
}

INSTANTIATE_TEST_SUITE_P(Formats, CompiledInterfaces, ::testing::Values(CompiledFormat::k50, CompiledFormat::k40),
                         [](const auto& info) { return info.param == CompiledFormat::k50 ? "Format50" : "Format40"; });

}  // namespace
}  // namespace mv::testing
