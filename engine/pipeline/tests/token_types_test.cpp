// The process-wide token-type registry and the small token classifications.

#include <gtest/gtest.h>

#include <string>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/pipeline/token_type_registry.h"

namespace mv {
namespace {

// Read while this file is statically initialised, in whatever order the
// program's units and libraries start.
const std::int32_t wordIdAtStartUp = FindTokenTypeByName("Word");
const std::int32_t literalIdAtStartUp = FindTokenTypeByName("EndPOSLiteral");

// An unknown name gives 0, as a later test checks, so 23 and 64 here mean that the registry was
// already filled when this file's constants were initialised.
TEST(TokenTypeRegistry, IsFilledBeforeAnyStaticInitialiserOfAUserRuns) {
    EXPECT_EQ(wordIdAtStartUp, 23);
    EXPECT_EQ(literalIdAtStartUp, 64);
}

TEST(TokenTypeRegistry, HoldsTheFixedTypesFromStartUp) {
    ASSERT_NE(GetTokenTypeRegistry(), nullptr);
    struct Fixed {
        const char* name;
        std::int32_t id;
    };
    for (Fixed fixed : {Fixed{"EOF", 1}, Fixed{"EndOfSentence", 2}, Fixed{"Number", 19}, Fixed{"Word", 23},
                        Fixed{"IgnoredEndOfSentence", 31}, Fixed{"Minus", 33}, Fixed{"EndSelectionRegion", 42},
                        Fixed{"POSNoun", 43}, Fixed{"EndPOSAdverbPhrase", 68}}) {
        EXPECT_EQ(FindTokenTypeByName(fixed.name), fixed.id) << fixed.name;
        EXPECT_STREQ(GetTokenTypeRegistry()->NameOf(fixed.id), fixed.name);
    }
    // Unnamed ids stay free.
    for (std::int32_t id : {32, 69, 70, 71}) {
        // Ids 32 and 69 are free only until the next test registers names for them. The registry
        // is shared by the whole process, so this check has to run first, as it does in
        // GoogleTest's default order.
        EXPECT_EQ(GetTokenTypeRegistry()->NameOf(id), nullptr) << id;
    }
}

TEST(TokenTypeRegistry, RegistrationKeepsExistingNamesAndFillsGaps) {
    EXPECT_EQ(FindTokenTypeByName("Bad"), 0);
    EXPECT_EQ(FindTokenTypeByName("NoSuchType"), 0);
    // A known name keeps its id whatever id is asked for: Word stays 23, and 200 is not given a
    // name.
    EXPECT_EQ(RegisterTokenType("Word", 200), 23);
    EXPECT_EQ(GetTokenTypeRegistry()->NameOf(200), nullptr);
    // Id 0 asks for the smallest free id: the gap at 32 comes first.
    EXPECT_EQ(RegisterTokenType("MyFirstType", 0), 32);
    // With 32 now taken and 33 to 68 in use from the start, the next free id is 69.
    EXPECT_EQ(RegisterTokenType("MySecondType", 0), 69);
    EXPECT_EQ(RegisterTokenType("MyChosenType", 150), 150);
    EXPECT_EQ(FindTokenTypeByName("MyChosenType"), 150);
}

TEST(TokenTypeRegistry, UsesAreCountedSoAnExtraReleaseKeepsTheRegistry) {
    // An acquire and release of our own leave the start-up use in place.
    AcquireTokenTypeRegistry();
    // Which id is free depends on what earlier tests registered, so the test checks only that it
    // is not 0.
    std::int32_t id = RegisterTokenType("Temporary", 0);
    ReleaseTokenTypeRegistry();
    EXPECT_NE(id, 0);
    EXPECT_EQ(FindTokenTypeByName("Temporary"), id);  // still held by the start-up use
}

class TokenClassification : public ::testing::Test {
protected:
    // Null means that no text is stored at all, while an empty string is stored as a text of
    // length 0. The blank cases rely on that difference.
    Token Make(std::uint32_t type, const char16_t* text = nullptr) {
        Token token = generator.NewToken(type);
        if (text != nullptr) {
            store.SetText(token, text);
        }
        return token;
    }
    TokenIdGenerator generator;
    TokenTextStore store;
};

TEST_F(TokenClassification, Punctuation) {
    struct Case {
        std::uint32_t type;
        const char16_t* text;
        bool punctuation;
    };
    // For a Word the text decides: one comma counts, two do not, and neither does a missing text.
    // A Minus token does not count, even with its single character.
    for (Case c : {Case{tokentype::Word, u",", true}, Case{tokentype::Word, u",,", false},
                   Case{tokentype::Word, nullptr, false}, Case{tokentype::Semicolon, u";", true},
                   Case{tokentype::Period, u".", true}, Case{tokentype::Number, u"1", false},
                   Case{tokentype::Bullet, u"*", true}, Case{tokentype::Space, u" ", false},
                   Case{tokentype::SingleCloseQuote, u"'", true}, Case{tokentype::Colon, u":", true},
                   Case{tokentype::PhoneNumber, u"x", false}, Case{tokentype::Minus, u"-", false},
                   Case{tokentype::Newline, u"\n", false}}) {
        EXPECT_EQ(IsPunctuationToken(Make(c.type, c.text), store), c.punctuation) << c.type;
    }
}

TEST_F(TokenClassification, Blanks) {
    struct Case {
        std::uint32_t type;
        const char16_t* text;
        bool blank;
    };
    // An empty text is blank but a missing one is not, unless the type settles it, as for Newline.
    // Separator goes the other way: it is not blank even when its text is three spaces.
    for (Case c : {Case{tokentype::Word, u"   ", true}, Case{tokentype::Word, u"\u3000", true},
                   Case{tokentype::Word, u"", true}, Case{tokentype::Word, nullptr, false},
                   Case{tokentype::Word, u" a", false}, Case{tokentype::Newline, nullptr, true},
                   Case{tokentype::Tab, u"\t", true}, Case{tokentype::Separator, u"   ", false}}) {
        EXPECT_EQ(IsBlankToken(Make(c.type, c.text), store), c.blank) << c.type;
    }
}

TEST(TokenTypeHelpers, TextTypesAndPartOfSpeechTags) {
    EXPECT_FALSE(IsTextTokenType(tokentype::EndOfSentence));
    EXPECT_TRUE(IsTextTokenType(tokentype::Separator));
    EXPECT_TRUE(IsTextTokenType(tokentype::SingleCloseQuote));
    EXPECT_FALSE(IsTextTokenType(tokentype::ContinueSentence));
    EXPECT_TRUE(IsTextTokenType(tokentype::Colon));
    EXPECT_FALSE(IsTextTokenType(tokentype::IgnoredEndOfSentence));
    EXPECT_TRUE(IsTextTokenType(tokentype::Plus));
    EXPECT_FALSE(IsTextTokenType(tokentype::UserCancel));

    // Ids 42 and 69 lie just outside the tag range, which opens with the start tag 43 and closes
    // with the end tag 68.
    EXPECT_TRUE(IsPOSStartTagType(43));
    EXPECT_FALSE(IsPOSStartTagType(44));
    EXPECT_TRUE(IsPOSEndTagType(68));
    EXPECT_FALSE(IsPOSTagType(42));
    EXPECT_FALSE(IsPOSTagType(69));
    // Ids 63 and 64 share one code, 64 being EndPOSLiteral. Types outside the tag range, such as
    // 69 and Word, give 0x0082.
    EXPECT_EQ(POSCodeOfTagType(63), 0x8000);
    EXPECT_EQ(POSCodeOfTagType(64), 0x8000);
    EXPECT_EQ(POSCodeOfTagType(55), 0x0081);
    EXPECT_EQ(POSCodeOfTagType(69), 0x0082);
    EXPECT_EQ(POSCodeOfTagType(tokentype::Word), 0x0082);
}

TEST(TokenTypeHelpers, NarrowWordTests) {
    EXPECT_TRUE(IsDayOrMonthName("May"));
    EXPECT_TRUE(IsDayOrMonthName("Wednesday"));
    EXPECT_FALSE(IsDayOrMonthName("may"));
    EXPECT_FALSE(IsDayOrMonthName("Mayday"));
    // The empty string passes because no character in it fails. A digit is enough to fail, and so
    // are the bytes C3 80, a capital A with grave accent in UTF-8, because only ASCII letters
    // count.
    EXPECT_TRUE(IsAllUpperCaseAscii(""));
    EXPECT_TRUE(IsAllUpperCaseAscii("GMT"));
    EXPECT_FALSE(IsAllUpperCaseAscii("GMT1"));
    EXPECT_FALSE(IsAllUpperCaseAscii("\xC3\x80"));
}

}  // namespace
}  // namespace mv
