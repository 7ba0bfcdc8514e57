#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/analysis/feature_set.h"
#include "engine/analysis/grammar_tables.h"
#include "engine/analysis/pos_names.h"
#include "engine/base/diagnostic_text_buffers.h"

namespace mv {
namespace {

constexpr int kXADJ = 1;
constexpr int kXNP1 = 6;
constexpr int kXVP = 5;

int Record(int type, const char* name) {
    const FeatureSegmentType& t = FeatureSegmentTypeOf(type);
    for (int k = 0; k < t.features; ++k)
        if (std::string(FeatureRecordAt(t.firstRecord + k).name) == name) return t.firstRecord + k;
    ADD_FAILURE() << name;
    return 0;
}

FeatureWords Parse(const char* category, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    FeatureWords words{};
    FeatureString::FromTexts(POSCodeOfName(category), {a, b, c}, words);
    return words;
}

TEST(FeatureSet, TablesFollowTheSegmentTypes) {
    EXPECT_EQ(FeatureRecordCount(), 228);
    EXPECT_EQ(FeatureSegmentTypeOf(2).firstRecord, 31);   // XADV
    EXPECT_EQ(FeatureSegmentTypeOf(12).firstRecord, 227);  // XS
    const FeatureRecord& first = FeatureRecordAt(0);
    EXPECT_EQ(first.width, 1);
    EXPECT_EQ(first.defaultValue, '0');
    const FeatureRecord& degree = FeatureRecordAt(11);
    EXPECT_EQ(degree.width, 3);
    EXPECT_EQ(degree.firstBit, 11);
}

TEST(FeatureSet, SegmentTextsTakeDefaultsAndFreeValues) {
    // "1" then defaults: feature 0 ('1' = code 0), the rest '_'.
    const FeatureWords shortText = Parse("ADJ", "1");
    EXPECT_EQ(shortText[0], kXADJ << 12);
    EXPECT_EQ(FeatureString::RenderSegment(shortText.data(), 0), "1" + std::string(30, '_'));  // code 0 renders as its first value
    // "#" is the empty text: every feature its default; '0' is code 1 of feature 0.
    const FeatureWords allDefaults = Parse("ADJ", "#");
    EXPECT_EQ(allDefaults[1], 0x8000);
    EXPECT_EQ(FeatureString::RenderSegment(allDefaults.data(), 0), "0" + std::string(30, '_'));
    // The three-bit feature at position 11: '3' is code 7.
    const FeatureWords degree = Parse("ADJ", "00000000000" "3");
    EXPECT_EQ(degree[1] & 0x001C, 0x001C);

    EXPECT_EQ(FreeValueRegistry::Instance().IdOf("about"), 2);
    EXPECT_EQ(FreeValueRegistry::Instance().NameOf(186), "x_times");
    EXPECT_EQ(FreeValueRegistry::Instance().NameOf(0), "<<FreeFeaturesBadValue>>");
    const std::uint16_t fresh = FreeValueRegistry::Instance().IdOf("zz_test_preposition");
    EXPECT_GT(fresh, 186);
    EXPECT_EQ(FreeValueRegistry::Instance().IdOf("zz_test_preposition"), fresh);
    const FeatureWords preposition = Parse("PREP", "about", "0001");
    EXPECT_EQ(preposition[0] >> 12, kFreeValueSegmentType);
    EXPECT_EQ(preposition[1], 2);
    EXPECT_EQ(FeatureString::RenderSegment(preposition.data(), 0), "about");
    EXPECT_EQ(FeatureString::Length(preposition.data()), 1 + 1 + 2);
}

TEST(FeatureSet, ANamedFeatureReadsAsItsCharacter) {
    // A noun's first segment as the dictionary writes a common singular count noun.
    const FeatureWords noun = Parse("N", "SSSC11_111_9___");
    const FeatureWords mass = Parse("N", "PPPN");
    const FeatureWords preposition = Parse("PREP", "about");
    const FeatureWords adjective = Parse("ADJ", "00000000000" "3");
    struct Case {
        const FeatureWords* words;
        int segment;
        const char* name;
        char expected;
    };
    const Case cases[] = {
        {&noun, 0, "number", 'S'},
        {&noun, 0, "count", 'C'},
        {&noun, 0, "semclass", '9'},
        {&noun, 0, "determined", '_'},
        {&mass, 0, "count", 'N'},
        // No such feature, no such segment, a free value: nothing.
        {&noun, 0, "degree", 0},
        {&noun, 2, "count", 0},
        {&preposition, 0, "count", 0},
        // The same name in another segment type's records.
        {&adjective, 0, "degree", '3'},
        {&adjective, 0, "number", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeatureString::FeatureCharacter(c.words->data(), c.segment, c.name), c.expected);
        // Found once per segment type, read alike.
        EXPECT_EQ(FeatureString::NamedFeature(c.name).Of(c.words->data(), c.segment), c.expected);
    }
}

TEST(FeatureSet, AnEmptyTextEndsTheSegments) {
    // (A, empty, C): segment 0 only, C is never read.
    const FeatureWords noun = Parse("N", "SSS", "", "111");
    EXPECT_EQ(noun[0], kXNP1 << 12);
    EXPECT_EQ(FeatureString::Length(noun.data()), 4);
    FeatureWords none{};
    EXPECT_FALSE(FeatureString::FromTexts(POSCodeOfName("N"), {"", "", ""}, none));
}

TEST(FeatureSet, IllegalValueWritesTheDiagnosticAndLeavesZero) {
    const FeatureWords words = Parse("ADJ", "9");  // feature 0 takes '0' or '1'
    EXPECT_EQ(words[1] & 0x8000, 0);
    const DiagnosticTexts texts = CurrentDiagnosticTexts();
    EXPECT_EQ(texts.message, "string 9, char 1 has illegal value 9 for set XADJ");
    EXPECT_EQ(texts.shortForm, "9, 1, 9, XADJ");
    // Parsed strings are remembered: an illegal text is not, so each use writes its diagnostic again.
    SetDiagnosticTexts("", "");
    EXPECT_EQ(Parse("ADJ", "9"), words);
    EXPECT_EQ(CurrentDiagnosticTexts().shortForm, "9, 1, 9, XADJ");
}

TEST(FeatureSet, RememberedTextsParseAlikeAndKeepTheirCategory) {
    // The same texts under another category give that category's segment types.
    const FeatureWords noun = Parse("N", "SSSC11_111_9___");
    EXPECT_EQ(Parse("N", "SSSC11_111_9___"), noun);
    EXPECT_EQ(Parse("ADJ", "1")[0], kXADJ << 12);
    EXPECT_EQ(Parse("N", "1")[0], kXNP1 << 12);
    // The split between the texts counts: ("SS", "S") is not ("S", "SS").
    EXPECT_NE(Parse("N", "SS", "S"), Parse("N", "S", "SS"));
}

TEST(FeatureSet, DictionaryAndPluralRuleTextsAreLegal) {
    // Noun texts as the system dictionary and the plural rules write them:
    // positions 8 and 10 take 0-3, position 11 the plural class (a digit).
    struct Case {
        const char* category;
        const char* text;
        char rendered11;  // 0: not checked
    };
    const Case cases[] = {
        {"N", "SSSC11011101000", '9'},   // regular plural class: a digit back
        {"N", "SSSC11011106000", '9'},   // y -> ies
        {"N", "CCCC11000203100", '9'},   // a derived plural, as the rule writes it
        {"N", "CCCC11000103600", '9'},
        {"N", "SSSC1101110M00_", 'M'},   // the letters keep their codes
        {"N", "SSSC1112110U00_", 'U'},
        {"N", "SSSC11011100000", '0'},   // no regular plural
        {"DET", "0C100", 0},
        {"THIS", "0S001", 0},
        {"WHQ", "SSSC1101110000_", 0},
        {"NEG", "111100100000000000100", 0},
        {"WHQADVwhy", "111100100000000000001", 0},
        {"HADBETTER", "C1001", 0},
    };
    for (const Case& c : cases) {
        SetDiagnosticTexts("", "");
        const FeatureWords words = Parse(c.category, c.text);
        EXPECT_EQ(CurrentDiagnosticTexts().message, "") << c.category << " " << c.text;
        EXPECT_NE(FeatureString::SegmentType(words.data(), 0), 0) << c.category << " has no segment type";
        if (c.rendered11 != 0) {
            EXPECT_EQ(FeatureString::RenderSegment(words.data(), 0)[11], c.rendered11) << c.text;
        }
    }
}

TEST(FeatureSet, CompareOrdersByHeaderThenWords) {
    const FeatureWords a = Parse("N", "SS");
    const FeatureWords b = Parse("N", "PS");
    const FeatureWords verb = Parse("VT01", "S1");
    EXPECT_EQ(FeatureString::Compare(nullptr, nullptr), 0);
    EXPECT_LT(FeatureString::Compare(nullptr, a.data()), 0);
    EXPECT_GT(FeatureString::Compare(a.data(), nullptr), 0);
    EXPECT_EQ(FeatureString::Compare(a.data(), a.data()), 0);
    // Same header: first differing word; S = 10, P = 01 in the top bits.
    EXPECT_GT(FeatureString::Compare(a.data(), b.data()), 0);
    EXPECT_LT(FeatureString::Compare(verb.data(), a.data()), 0);  // header XVP(5) < XNP1(6)
}

TEST(FeatureSet, StoreStartsAtTwoAndGrows) {
    std::uint8_t* store = nullptr;
    std::uint16_t capacity = 0, used = 0;
    const FeatureWords a = Parse("N", "SS", "0", "1");
    const std::uint16_t first = FeatureString::Store(a.data(), store, capacity, used);
    EXPECT_EQ(first, 2);
    const std::uint16_t second = FeatureString::Store(a.data(), store, capacity, used);
    EXPECT_EQ(second, 2 + 2 * FeatureString::Length(a.data()));
    EXPECT_EQ(FeatureString::Compare(FeatureString::At(store, second), a.data()), 0);
    EXPECT_EQ(FeatureString::At(store, 0), nullptr);
    // Growing the store (several times over) keeps every string stored before.
    const FeatureWords b = Parse("VT01", "S1");
    std::vector<std::uint16_t> offsets{first, second};
    const std::uint16_t firstCapacity = capacity;
    while (capacity < 4 * firstCapacity) offsets.push_back(FeatureString::Store(b.data(), store, capacity, used));
    for (std::size_t k = 0; k < offsets.size(); ++k)
        EXPECT_EQ(FeatureString::Compare(FeatureString::At(store, offsets[k]), (k < 2 ? a : b).data()), 0) << k;
    std::free(store);
}

// Constraint table by hand: slot 1 requires number S (bits 10) of XNP1 and
// forbids count C; slot 2 requires the free value "about".
const std::uint16_t kConstraintWords[] = {
    0, 0, 0, 0,
    kXNP1 | 0x300, 0x8000, 0, 0, 0x0200, 0, 0, 0,  // required words, then forbidden words
    kFreeValueSegmentType | 0x100, 2, 0, 0,
};

GrammarTables HandTables(std::span<const GrammarRule> rules = {}, std::span<const std::uint16_t> program = {}) {
    GrammarTablesSource source{};
    source.name = "hand";
    source.constraints = kConstraintWords;
    source.rules = rules;
    source.program = program;
    return GrammarTables(source);
}

TEST(FeatureSet, ConstraintsTestRequiredThenForbiddenMasks) {
    const GrammarTables tables = HandTables();
    const std::uint16_t numberS[3] = {1, 0, 0};
    const FeatureWords singular = Parse("N", "S");
    const FeatureWords plural = Parse("N", "P");
    const FeatureWords countable = Parse("N", "S__C");  // count C sets 0x0200
    EXPECT_TRUE(FeatureConstraint::Test(tables, numberS, singular.data()));
    EXPECT_FALSE(FeatureConstraint::Test(tables, numberS, plural.data()));
    EXPECT_FALSE(FeatureConstraint::Test(tables, numberS, countable.data()));
    // The union test reads required masks only.
    EXPECT_TRUE(FeatureConstraint::TestUnion(tables, numberS, countable.data()));
    EXPECT_FALSE(FeatureConstraint::TestUnion(tables, numberS, plural.data()));
    // No features pass only without constraints.
    const std::uint16_t none[3] = {0, 0, 0};
    EXPECT_TRUE(FeatureConstraint::Test(tables, none, nullptr));
    EXPECT_FALSE(FeatureConstraint::Test(tables, numberS, nullptr));
    const std::uint16_t about[3] = {3, 0, 0};
    EXPECT_TRUE(FeatureConstraint::Test(tables, about, Parse("PREP", "about").data()));
    EXPECT_FALSE(FeatureConstraint::Test(tables, about, Parse("PREP", "above").data()));
}

TEST(FeatureSet, ProgramsAgreeCopyAndStore) {
    const int number = Record(kXNP1, "number");
    const int agreement = Record(kXVP, "agreement");
    const std::uint16_t program[] = {
        // agree d1.0.number d2.0.agreement; store 0.number for category N; copy 1 <- d1.0
        FeatureProgram::Word(1, 1, 0, 0), static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(agreement),
        FeatureProgram::Word(4, 1, 0, 0), static_cast<std::uint16_t>(number),
        static_cast<std::uint16_t>(POSCodeOfName("N")), FeatureProgram::Word(2, 0, 1, 0), 0};
    GrammarRule rule;
    rule.operationCount = 7;
    rule.firstOperation = 0;
    const GrammarRule rules[] = {rule};
    const GrammarTables tables = HandTables(rules, program);

    FeatureVectors vectors;
    const FeatureWords both = Parse("N", "B");      // number 11
    const FeatureWords singularVerb = Parse("VT01", "S");  // agreement 10
    const FeatureWords pluralVerb = Parse("VT01", "P");    // agreement 01
    const FeatureWords singular = Parse("N", "S");
    ASSERT_TRUE(FeatureProgram::Run(vectors, rule, tables, both.data(), singularVerb.data()));
    EXPECT_EQ(vectors[0].type, kXNP1);
    EXPECT_EQ(vectors[0].words[0] & 0xC000, 0x8000);  // the agreed value S
    EXPECT_EQ(vectors[1].type, kXNP1);
    EXPECT_FALSE(FeatureProgram::Run(vectors, rule, tables, singular.data(), pluralVerb.data()));

    ASSERT_TRUE(FeatureProgram::Run(vectors, rule, tables, both.data(), singularVerb.data()));
    FeatureWords result{};
    GrammarRule constrained = rule;
    constrained.output[0] = 1;  // forces number S, clears count C
    ASSERT_TRUE(FeatureString::FromVectors(vectors, constrained, tables, result));
    EXPECT_EQ(result[0], (kXNP1 << 12) | (kXNP1 << 8));
    EXPECT_EQ(result[1] & 0x8000, 0x8000);
    FeatureVectors empty{};
    EXPECT_FALSE(FeatureString::FromVectors(empty, GrammarRule{}, tables, result));
}

}  // namespace
}  // namespace mv
