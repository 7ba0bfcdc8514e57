#include <gtest/gtest.h>

#include "engine/generation/text/brace_literals.h"
#include "testsupport/cp932_text.h"

namespace mv {
namespace {

using testing::Sjis;

TEST(BraceLiteralsTest, ZxjWords) {
    EXPECT_TRUE(IsZxjWord("zxjCOMMA"));
    EXPECT_TRUE(IsZxjWord(" \tzxj"));
    EXPECT_FALSE(IsZxjWord("zx"));
    EXPECT_FALSE(IsZxjWord("{zxjA}"));
}

TEST(BraceLiteralsTest, Literals) {
    struct Case {
        std::string text;
        bool begins;
        bool ends;
    };
    const Case cases[] = {
        {"{-}", true, true},
        {"{ABC}de", true, false},
        {"ab{C1}", false, true},
        {"{zxjCOMMA}", false, false},
        {"x{zxjA}", false, false},
        {"{}", false, false},
        {"{abc", false, false},
        {"{ a}", false, true},      // a blank after the brace is not an ASCII graphic
        // The character before the closing brace is a whole character: 食 ends in "H",
        // ソ in "\\", 本 in "{", and none of them is an ASCII mark.
        {Sjis("{食}"), false, false},
        {Sjis("{ソ}"), false, false},
        {Sjis("{本}"), false, false},
        {Sjis("本{ab}"), false, true},
        {"{\x82}", false, false},     // the brace is the trail byte of a character
        {"a}", false, false},
        {"ab}", false, false},      // no opening brace
        {Sjis("ソ}"), false, false},  // 83 5C 7D: the brace ends the text, the byte before is a trail byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.begins, IsBraceLiteral(c.text)) << c.text;
        EXPECT_EQ(c.ends, EndsWithBraceLiteral(c.text)) << c.text;
    }
}

}  // namespace
}  // namespace mv
