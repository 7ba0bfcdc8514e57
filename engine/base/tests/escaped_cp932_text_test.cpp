// Narrow engine text keeps every character: what code page 932 lacks travels
// as an escape and comes back exactly.

#include "engine/base/escaped_cp932_text.h"

#include <gtest/gtest.h>

#include "platform/win32/codepage.h"

namespace mv {
namespace {

TEST(EscapedCp932Text, EveryCharacterComesBack) {
    const std::u16string texts[] = {
        u"",
        u"plain ASCII, 42.",
        u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3067\u3059\u3002",  // Japanese
        u"caf\u00E9 in Z\u00FCrich, Stra\u00DFe, Espa\u00F1a",
        u"5 \u20AC, \u00A9 2024, \u00A5100",                         // yen would come back as a backslash
        u"\u201Cquoted\u201D \u2014 dash\u00A0nbsp",                  // em dash would come back as U+2015
        u"\U0001F600 \U00020BB7 \uD55C\uAD6D\uC5B4 \u0420\u0443\u0441\u0441\u043A\u0438\u0439",
        u"\uE000\uE001 user area \uE757\uF8FF",                       // characters of the escape area itself
        u"lone \xD800 and \xDC00 halves",
        u"\U0010FFFF last",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(ToNarrow(text, CP_UTF8));
        const std::string narrow = EscapedCp932FromWide(text);
        EXPECT_EQ(WideFromEscapedCp932(narrow), text);
    }
}

TEST(EscapedCp932Text, TextOfTheCodePageIsPlainCodePage932) {
    EXPECT_EQ(EscapedCp932FromWide(u"\u65E5\u672C a"), "\x93\xFA\x96\x7B a");
    EXPECT_EQ(WideFromEscapedCp932("\x93\xFA\x96\x7B a"), u"\u65E5\u672C a");
}

TEST(EscapedCp932Text, AnEscapeIsTwoDoubleByteCharactersThatNeverLookLikeAscii) {
    // Word boundaries and letter tests of the analysis see no ASCII in it.
    const std::string narrow = EscapedCp932FromWide(u"Z\u00FCrich");
    ASSERT_EQ(narrow.size(), 9u);
    EXPECT_EQ(narrow.substr(0, 1), "Z");
    EXPECT_EQ(narrow.substr(5), "rich");
    for (std::size_t i = 1; i < 5; i += 2) {
        const auto lead = static_cast<unsigned char>(narrow[i]);
        EXPECT_TRUE(lead >= 0xF0 && lead <= 0xF9) << i;
        EXPECT_GE(static_cast<unsigned char>(narrow[i + 1]), 0x40u);
    }
}

}  // namespace
}  // namespace mv
