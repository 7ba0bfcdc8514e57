/*
 * Checks the conversion of romaji to code page 932 kana, first through the one-shot functions and
 * then through a RomajiConverter that gathers output over several calls. Inputs with Japanese
 * characters pass through Sjis first, and kana results are turned back with Utf8 where the
 * expected literal is UTF-8. A converter keeps its output and its pending syllable between calls,
 * so each spacing case starts with a new one.
 */
#include <gtest/gtest.h>

#include "engine/generation/text/romaji_converter.h"
#include "testsupport/cp932_text.h"

namespace mv {
namespace {

using testing::Sjis;
using testing::Utf8;

TEST(RomajiConverterTest, ConvertsRomaji) {
    struct Case {
        const char* romaji;  // UTF-8; turned into code page 932
        const char* kana;
    };
    // "kaw-ou" and "kawou" differ only in the hyphen: it drops the pending "w", so the "o" stands
    // alone as お, while "wo" without it gives を.
    const Case cases[] = {
        {"kaQta", "かった"},
        {"kya", "きゃ"},
        {"tta", "tta"},         // no such syllable: copied
        {"kaw-ou", "かおう"},
        {"kawou", "かをう"},
        {"{食}beru", "食べる"},
        {"{zxjCOMMA}", ""},
        {"{ zxjX}", ""},
        {"hoN", "ほん"},
        {"kiYA", "きYぁ"},     // uppercase letters go alone: "Y" has no row, "A" is ぁ
        {"si ti tu", "しちつ"},  // blanks between syllables are dropped
        {"ar-", "あ"},          // a stem: the incomplete "r" is dropped
        {"a1b", "あ1"},
        {"fa", "fあ"},
        {"{a b}", "a b"},
        {"{食", "{食"},          // no closing brace: an ordinary character
        {"Q{来}ta", "っ来た"},
        {"k{来}a", "来か"},      // the pending syllable waits for the literal
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kana, Utf8(RomajiToKanaString(Sjis(c.romaji)))) << c.romaji;
}

TEST(RomajiConverterTest, PendingTail) {
    // "ka" is complete and leaves "k" pending; the second argument decides whether a single
    // pending character is copied to the end or dropped.
    EXPECT_EQ("かk", Utf8(RomajiToKanaText("kak", true)));
    EXPECT_EQ("か", Utf8(RomajiToKanaText("kak", false)));
    EXPECT_EQ("か", Utf8(RomajiToKanaText("kaky", true))) << "two pending characters add nothing";
    RomajiConverter converter;
    converter.Convert("k");
    EXPECT_EQ("k", converter.PendingTail());
    converter.Convert("a");  // a syllable may span calls
    EXPECT_EQ("か", Utf8(converter.Output()));
    EXPECT_EQ("", converter.PendingTail());
    // One kana takes two bytes in code page 932.
    EXPECT_EQ(2u, converter.ByteCount());
}

TEST(RomajiConverterTest, Spacing) {
    RomajiConverter converter;
    converter.AppendText("(");
    converter.AppendText(" abc ");
    converter.AppendText(")");
    EXPECT_EQ("(abc)", converter.Output());

    RomajiConverter full;
    full.AppendText(Sjis("「"));
    full.AppendText("  x");
    full.AppendText(Sjis("　」"));
    EXPECT_EQ(Sjis("「x　」"), full.Output()) << "only ASCII blanks go";

    RomajiConverter keep;
    keep.AppendText("[");
    keep.AppendText(" ]");
    EXPECT_EQ("[ ]", keep.Output()) << "blanks before a closing bracket stay after an opening one";

    RomajiConverter punctuation;
    // The blank at the very start stays here, because this converter was not built with the
    // argument true as `leading` below is.
    punctuation.AppendText(" Linux ");
    punctuation.AppendText(Sjis("、"));
    punctuation.AppendText(" Vim ");
    punctuation.AppendText(Sjis("。"));
    EXPECT_EQ(Sjis(" Linux、 Vim。"), punctuation.Output()) << "no blank before Japanese punctuation";
    RomajiConverter middleDot;
    middleDot.AppendText("a ");
    middleDot.AppendText(Sjis("・"));
    EXPECT_EQ(Sjis("a ・"), middleDot.Output()) << "a middle dot is not punctuation that closes";
    RomajiConverter trailing;
    trailing.AppendText(Sjis("は") + std::string(" GNU  "));
    trailing.TrimTrailingBlanks();
    EXPECT_EQ(Sjis("は") + " GNU", trailing.Output());

    RomajiConverter bars;
    bars.AppendText(Sjis("∥"));
    // A second bar straight after the first adds nothing; once "a" stands between, the bar is
    // written again.
    bars.AppendText(Sjis("∥"));
    bars.AppendText("a");
    bars.AppendText(Sjis("∥"));
    EXPECT_EQ(Sjis("∥a∥"), bars.Output());

    RomajiConverter leading(true);
    leading.AppendText("  a ");
    // Only blanks at the start of the output go: "a " and " b" both keep theirs, which makes two
    // in a row.
    leading.AppendText(" b");
    EXPECT_EQ("a  b", leading.Output());

    RomajiConverter zxj;
    zxj.AppendText(" zxjPERIOD");
    EXPECT_EQ("", zxj.Output());

    // Emphasis marks hold their words tight, English words and kana alike.
    RomajiConverter marks;
    marks.AppendText("a ");
    marks.AppendEnclosingMark("**", true);
    marks.AppendText(" make ");
    marks.AppendEnclosingMark("**", false);
    marks.Convert("wo");
    marks.AppendEnclosingMark("_", true);
    marks.Convert("ka");
    marks.AppendEnclosingMark("_", false);
    EXPECT_EQ("a **make**" + Sjis("を") + "_" + Sjis("か") + "_", marks.Output());
}

TEST(RomajiConverterTest, MalformedInputStaysInside) {
    EXPECT_EQ("\x82", RomajiToKanaString("\x82")) << "a lone lead byte is copied alone";
    // 0x82 takes "}" (0x7D) as its trail byte, so the group never closes and "{" is copied as an
    // ordinary character; substr(1) cuts it off before the comparison.
    EXPECT_EQ("\x82}", RomajiToKanaString("{\x82}").substr(1)) << "the brace was a trail byte";
    EXPECT_EQ("xqlc", RomajiToKanaString("xqlc"));
    EXPECT_EQ("}", RomajiToKanaString("}"));
    EXPECT_EQ("", RomajiToKanaString("-"));
}

}  // namespace
}  // namespace mv
