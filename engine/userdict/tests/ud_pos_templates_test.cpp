/*
 * Checks which template row is chosen for an inflection of an entry, based on its part of speech,
 * its subtype and its texts. It also verifies the table behind that choice: its size, the place of
 * some rows, and that each name exists among the generic templates.
 */
#include "engine/userdict/ud_pos_templates.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/dictionary/generic_entry_template.h"
#include "engine/userdict/ud_entry.h"

namespace mv {
namespace {

// Turns the missing row into text, since that value must not be used as an index.
std::string TemplateOf(const UDEntryInOSS_EX& entry, int inflection) {
    int row = FindUDPOSTemplateRow(entry, inflection);
    return row == kNoUDPOSTemplateRow ? "no row" : kUDPOSTemplateRows[row].templateName;
}

TEST(UDPOSTemplatesTest, NounsByCapital) {
    UDEntryInOSS_EX noun;
    noun.SetGrossPOS(3);
    noun.SetSourceInflection(0, u"Smith");
    noun.SetSourceInflection(1, u"smiths");
    EXPECT_EQ(TemplateOf(noun, 0), "UD_PN_SING");
    // Each form is judged by its own first letter, so "smiths" is a common plural although its
    // base is capitalized.
    EXPECT_EQ(TemplateOf(noun, 1), "UD_PL_N");
    // A digit, a small letter, a Japanese character and an empty text all count as not
    // capitalized.
    for (const char16_t* text : {u"9lives", u"apple", u"\u308a\u3093\u3054", u""}) {
        noun.SetSourceInflection(0, text);
        EXPECT_EQ(TemplateOf(noun, 0), "UD_N");
    }
    noun.SetSourceInflection(1, u"Smiths");
    EXPECT_EQ(TemplateOf(noun, 1), "UD_PN_PL");
}

TEST(UDPOSTemplatesTest, VerbsByPastParticiple) {
    UDEntryInOSS_EX verb;
    verb.SetGrossPOS(4);
    verb.SetVerbSubtype(1);
    const char16_t* forms[] = {u"take", u"took", u"taken", u"takes", u"taking"};
    for (int i = 0; i < 5; ++i) verb.SetSourceInflection(i, forms[i]);
    const char* expected[] = {"UD_TRANS", "TRANS_PAST", "TRANS_PPL_ONLY", "TRANS_3RD", "UD_TRANS_GERUND"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TemplateOf(verb, i), expected[i]) << i;
    // Without a separate participle the past form has to serve as both, so inflection 1 changes
    // from TRANS_PAST to UD_TRANS_PPL.
    verb.SetSourceInflection(2, u"");
    EXPECT_EQ(TemplateOf(verb, 1), "UD_TRANS_PPL");

    verb.SetVerbSubtype(0);
    EXPECT_EQ(TemplateOf(verb, 0), "no row");
}

TEST(UDPOSTemplatesTest, WordKindsOfBaseForms) {
    struct Case {
        int gross, verb, prep, adj, kind;
    };
    // A subtype must fit its part of speech: a verb, adjective or preposition without one gives
    // -1, and so does a noun with a verb subtype.
    const Case cases[] = {
        {4, 9, 0, 0, 3}, {6, 0, 2, 0, 6}, {6, 0, 1, 0, 5}, {6, 0, 0, 0, -1}, {7, 0, 0, 0, 0}, {3, 0, 0, 0, 2},
        {1, 0, 0, 2, 0}, {1, 0, 0, 0, -1}, {4, 0, 0, 0, -1}, {3, 1, 0, 0, -1}, {8, 0, 0, 0, -1}, {2, 0, 0, 0, 1},
        {5, 0, 0, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookupUDPOSCode(c.gross, c.verb, c.prep, c.adj), c.kind) << c.gross << " " << c.verb;
}

TEST(UDPOSTemplatesTest, EveryNameIsAGenericTemplate) {
    ASSERT_EQ(kUDPOSTemplateRowCount, 65);
    for (int i = 0; i < kUDPOSTemplateRowCount; ++i)
        EXPECT_NE(FindGenericEntryTemplate(kUDPOSTemplateRows[i].templateName), nullptr)
            << kUDPOSTemplateRows[i].templateName;
    // Blocks of verb subtypes 5, 1, 6, ... from row 7.
    EXPECT_STREQ(kUDPOSTemplateRows[7].templateName, "UD_INTR");
    // Blocks starting at rows 7 and 13 are six rows long; nine of them end at row 60.
    EXPECT_STREQ(kUDPOSTemplateRows[13].templateName, "UD_TRANS");
    EXPECT_STREQ(kUDPOSTemplateRows[60].templateName, "INTR_REPORTING_PPL");
    EXPECT_STREQ(kUDPOSTemplateRows[64].templateName, "PP");
}

}  // namespace
}  // namespace mv
