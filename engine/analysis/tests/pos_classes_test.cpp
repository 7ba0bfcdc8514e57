#include "engine/analysis/pos_classes.h"

#include <gtest/gtest.h>

#include "engine/analysis/pos_names.h"

namespace mv {
namespace {

int Code(const char* name) {
    int code = POSCodeOfName(name);
    EXPECT_GE(code, 0) << name;
    return code;
}

struct Membership {
    int posClass;
    const char* name;
    bool member;
};

TEST(POSClasses, MembershipByRowAndByNameRule) {
    const Membership cases[] = {
        {14, "VI17", true},       // VI and two digits, no row
        {19, "VI17", true},
        {14, "VT14b", true},      // further characters may follow the digits
        {19, "VT1left", false},   // one digit only
        {14, "VT1left", true},    // ...but listed as a row
        {15, "HOWADJ02", true},
        {15, "HOW2ADJ05", true},
        {15, "ADJ03", true},
        {15, "ADJUNCT", false},
        {6, "AUXCAN", true},      // by its row
        {37, "AUXCAN", true},     // by the AUX prefix
        {37, "BE", true},
        {37, "HAVE", false},
        {38, "CONJthat", true},
        {38, "NCOMP", true},
        {12, "THEMORENP", true},  // last row of the largest class
        {12, "CAPSEQ", true},     // first row of the largest class
        {12, "VP", false},
        {41, "ADJ04", true},
        {41, "ADJ05", false},
        {11, "N", false},         // classes without rows
        {36, "N", false},
        {32, "ADV", false},       // gross classes named by prefix only
        {34, "CONJ", false},
    };
    for (const Membership& c : cases) {
        EXPECT_EQ(IsPOSCodeInClass(c.posClass, Code(c.name)), c.member) << c.posClass << " " << c.name;
    }
}

TEST(POSClasses, PhraseCategoriesAndUnknownCodesBelongNowhere) {
    for (int posClass = 0; posClass < kPOSClassCount; ++posClass) {
        for (int code : {15000, 15001, 60000, POSNameCount(), 14999, -1}) {
            EXPECT_FALSE(IsPOSCodeInClass(posClass, code)) << posClass << " " << code;
        }
    }
    EXPECT_FALSE(IsPOSCodeInClass(-1, Code("N")));
    EXPECT_FALSE(IsPOSCodeInClass(kPOSClassCount, Code("N")));
}

TEST(POSClasses, RestrictedTestsSeeOnlyUnflaggedRows) {
    // Every built-in row has attribute 0: restricted to flagged rows nothing
    // matches by row, but the name rules still apply.
    EXPECT_TRUE(IsPOSCodeInClass(27, Code("N"), true, false));
    EXPECT_FALSE(IsPOSCodeInClass(27, Code("N"), true, true));
    EXPECT_TRUE(IsPOSCodeInClass(19, Code("VT05"), true, true));
}

struct Gross {
    const char* name;
    int gross;
};

TEST(POSClasses, GrossPartOfSpeech) {
    const Gross cases[] = {
        {"N", kGrossNoun},          {"MONTH", kGrossNoun},       {"VP", kGrossVerb},
        {"VT01", kGrossVerb},       {"VI17", kGrossVerb},        {"ADJUNCT", kGrossNone},
        {"ADJ03", kGrossAdjective}, {"HOWADJ02", kGrossAdjective}, {"HOW2ADJ05", kGrossAdjective},
        {"OLD", kGrossAdjective},   {"AUXCAN", kGrossAuxiliary}, {"BE", kGrossNone},
        {"PP", kGrossPrepositionalPhrase}, {"ADV02", kGrossAdverb}, {"PREP2", kGrossPreposition},
        {"CONJthat", kGrossConjunction},   {"INTERJ2", kGrossInterjection}, {"S", kGrossNone},
    };
    for (const Gross& c : cases) EXPECT_EQ(GrossPOSOfCode(Code(c.name)), c.gross) << c.name;
    for (int code : {15000, 2085, -1}) EXPECT_EQ(GrossPOSOfCode(code), kGrossNone) << code;
}

}  // namespace
}  // namespace mv
