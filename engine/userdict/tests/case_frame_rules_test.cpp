/*
 * Checks the case frame rule text built from a part-of-speech key and the chosen postpositions,
 * and the menus of postpositions offered for such keys. Postpositions go in as CP932 bytes, and
 * the rules are compared as exact strings. Keys that yield no rule in the table also get an empty
 * menu where the menu test covers them.
 */
#include "engine/userdict/case_frame_rules.h"

#include <gtest/gtest.h>

#include "testsupport/cp932_text.h"

namespace mv {
namespace {

using mv::testing::Sjis;
using mv::testing::Utf8;

UDPOSKey Verb(int subtype, int inflection = 0) { return {4, inflection, subtype, 0, 0}; }

TEST(CaseFrameRulesTest, RulesFromPostpositions) {
    struct Case {
        UDPOSKey key;
        std::vector<std::string> postpositions;
        std::string rule;
    };
    // Subtype 2 takes two postpositions and leaves the second slot blank when only one is given.
    // Text holding rule syntax, such as brackets or a colon, must not reach the rule: wo:Acc takes
    // its place. "%s" must come out literally, not act as a format.
    const Case cases[] = {
        {Verb(1), {Sjis("を")}, "(NP* :+wo:Acc)"},
        {Verb(1, 3), {Sjis("を")}, "(NP* :+wo:Acc)"},
        {Verb(1), {Sjis("に")}, "(NP* :+ni:PostP)"},
        {Verb(2), {Sjis("を"), Sjis("に")}, "(NP* :+wo:Acc) (?ADVP*) (NP* :+ni:PostP) (PREP :=DEL03)"},
        {{1, 0, 0, 0, 2}, {Sjis("が")}, "(NP* :+ga:Nom) (PREP :=DEL03)"},
        {{1, 0, 0, 0, 1}, {Sjis("が")}, ""},
        {Verb(9), {Sjis("ことを")}, "(NCOMP :=koto-wo:Acc)"},
        {Verb(9), {Sjis("と")}, "(NCOMP :=to:PostP)"},
        {Verb(5), {Sjis("を")}, ""},
        {Verb(7), {Sjis("を")}, ""},
        {{3, 1, 4, 0, 0}, {Sjis("を")}, ""},
        {Verb(0), {Sjis("を")}, ""},
        {Verb(1), {Sjis("<に>")}, "(NP* :+wo:Acc)"},
        {Verb(1), {Sjis("に:Acc) (X")}, "(NP* :+wo:Acc)"},
        {Verb(1), {Sjis("%s")}, "(NP* :+%s:PostP)"},
        {Verb(1), {Sjis("上")}, Sjis("(NP* :+wo<上>:PostP)")},
        {Verb(2), {Sjis("を")}, "(NP* :+wo:Acc) (?ADVP*) (NP* :+:PostP) (PREP :=DEL03)"},
    };
    // The rules may hold CP932 bytes, so a failure prints them as UTF-8.
    for (const Case& c : cases)
        EXPECT_EQ(UDCaseFrameRuleFor(c.key, c.postpositions), c.rule) << Utf8(c.rule);
}

TEST(CaseFrameRulesTest, LongPostpositionsStayInBounds) {
    std::string kanji;
    // Each kanji is two bytes in CP932, so each postposition is 3000 bytes long; both slots must
    // fall back to wo:Acc instead of being cut off.
    for (int i = 0; i < 1500; ++i) kanji += Sjis("上");
    std::string rule = UDCaseFrameRuleFor(Verb(2), {kanji, kanji});
    EXPECT_LT(rule.size(), kCaseFrameTextBound);
    EXPECT_EQ(rule, "(NP* :+wo:Acc) (?ADVP*) (NP* :+wo:Acc) (PREP :=DEL03)");
}

TEST(CaseFrameRulesTest, Menus) {
    EXPECT_EQ(PostpositionChoicesForEntry(Verb(9)).size(), 3u);
    EXPECT_EQ(Utf8(PostpositionChoicesForEntry(Verb(1))[0]), "を");
    EXPECT_EQ(PostpositionChoicesForEntry(Verb(1)).size(), 10u);
    EXPECT_TRUE(PostpositionChoicesForEntry(Verb(5)).empty());
    EXPECT_TRUE(PostpositionChoicesForEntry({3, 0, 0, 0, 0}).empty());
    EXPECT_TRUE(PostpositionChoicesForEntry({1, 0, 0, 0, 1}).empty());
    EXPECT_EQ(PostpositionChoicesForEntry({1, 0, 0, 0, 2}).size(), 10u);
}

}  // namespace
}  // namespace mv
