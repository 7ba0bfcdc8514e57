/*
 * Feeds short tab-separated texts to ReadDictionarySource through a string stream and checks both
 * outcomes of the parser. One text mixes the item kinds, and its parsed fields are compared with
 * the values written in it. A table of broken texts must raise SourceError instead, carrying the
 * number of the line at fault.
 */
#include "data/dictcompiler/dictionary_source_reader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/analysis/pos_names.h"

namespace mv::dictcompiler {
namespace {

DictionarySource Read(const std::string& text) {
    std::istringstream in(text);
    return ReadDictionarySource(in);
}

TEST(DictionarySourceReader, ReadsEveryItem) {
    DictionarySource source = Read(
        "# a small dictionary\n"
        "number\t120\n"
        "domains\t3 58\n"
        "entry\tgo\n"
        "pos\tVT01\tweight=-5\tpriority=2\tcodes=a|b|____\ttags=3:7,4:-1\tflagA\tcannotEnd\n"
        "tr\t\x8d\x73\x82\xad\tkey=9\tclass=47\tusage=1\tcaseframe=OBJ1 wo\tdomains=3,4\tdomainOnly\n"
        "entry\twent\r\n"
        "pos\t#854\tbase=1.1\n"
        "\n"
        "gramform\tthe\n"
        "idiom\t3\t2\tso-called\n");
    EXPECT_EQ(source.number, 120);
    EXPECT_TRUE(source.domains.Contains(58));
    ASSERT_EQ(source.entries.size(), 2u);
    const FinePOSSource& go = source.entries[0].finePOSes.at(0);
    EXPECT_EQ(go.posCode, POSCodeOfName("VT01"));
    EXPECT_EQ(go.weight, -5);
    EXPECT_EQ(go.priority, 2);
    // Codes are split at each bar, so the placeholder "____" keeps its own slot, index 2, instead
    // of being dropped.
    EXPECT_EQ(go.grammarCodes[2], "____");
    EXPECT_EQ(go.domainTags, (std::vector<DomainTag>{{3, 7}, {4, -1}}));
    EXPECT_TRUE(go.flagA);
    EXPECT_TRUE(go.cannotEndSentence);
    EXPECT_FALSE(go.cannotBeginSentence);
    const ParaphraseSource& tr = go.paraphrases.at(0);
    EXPECT_EQ(tr.translation, "\x8d\x73\x82\xad");
    EXPECT_EQ(tr.key, 9);
    EXPECT_EQ(tr.conjugationClass, 47);
    EXPECT_EQ(tr.usageCondition, 1);
    EXPECT_EQ(tr.caseFrameRules, "OBJ1 wo");
    EXPECT_TRUE(tr.domains->Contains(4));
    EXPECT_TRUE(tr.domainOnly);
    // This line ends in "\r\n"; the carriage return must not stay on the headword.
    EXPECT_EQ(source.entries[1].headword, "went");
    const FinePOSSource& went = source.entries[1].finePOSes.at(0);
    // "#854" gives the code as a number, without the name table that "VT01" goes through.
    EXPECT_EQ(went.posCode, 854);
    ASSERT_TRUE(went.baseForm.has_value());
    // References count from one in the text and from zero once parsed: base=1.1 becomes entry 0,
    // reading 0, which is "go" as VT01.
    EXPECT_EQ(went.baseForm->entry, 0u);
    EXPECT_EQ(went.baseForm->finePOS, 0u);
    EXPECT_EQ(source.grammaticalFormWords, std::vector<std::string>{"the"});
    EXPECT_TRUE(source.hasIdiomTable);
    ASSERT_EQ(source.idioms[3].size(), 1u);
    EXPECT_EQ(source.idioms[3][0].value, 2);
}

struct BadSource {
    const char* text;
    int line;
};

TEST(DictionarySourceReader, ErrorsNameTheLine) {
    const BadSource cases[] = {
        {"pos\tN\n", 1},
        {"entry\tx\ntr\ty\n", 2},
        {"entry\tx\npos\tNoSuchPart\n", 2},
        {"entry\tx\npos\tN\tweight=many\n", 2},
        {"entry\tx\npos\tN\tunknown\n", 2},
        {"\n# c\nidiom\t9\t0\tx\n", 3},
        {"frobnicate\n", 1},
        {"entry\n", 1},
    };
    for (const BadSource& c : cases) {
        try {
            Read(c.text);
            // Reached only when nothing was thrown; without it an accepted bad text would pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SourceError& error) {
            EXPECT_EQ(error.Line(), c.line) << c.text;
        }
    }
}

}  // namespace
}  // namespace mv::dictcompiler
