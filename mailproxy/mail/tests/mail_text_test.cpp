/*
 * Checks the text helpers that work on Shift_JIS bytes, the loading of message strings, the
 * warning box hook and the MD5 digest. Expected Japanese text is converted with Sjis() first,
 * because the functions return Shift_JIS and not the encoding of the literals.
 */
#include "mailproxy/mail/mail_text.h"

#include <gtest/gtest.h>

#include "mailproxy/mail/mail_messages.h"
#include "mailproxy/mail/md5_digest.h"
#include "testsupport/cp932_text.h"

namespace mv::mail {
namespace {

using mv::testing::Sjis;

TEST(MailTextTest, EqualsIgnoreCaseComparesWholeStrings) {
    EXPECT_TRUE(EqualsIgnoreCase("user", "USER"));
    EXPECT_FALSE(EqualsIgnoreCase("USERX", "USER"));
    EXPECT_FALSE(EqualsIgnoreCase("USER", "USERX"));
    EXPECT_TRUE(EqualsIgnoreCase("", ""));
}

TEST(MailTextTest, ToUpperSjisLeavesTrailBytesAlone) {
    // 0x83 0x61 is a double-byte character whose trail byte is the code of "a".
    const std::string text = "ab" + Sjis("ア") + Sjis("ｂ") + std::string("\x83\x61", 2) + "z";
    EXPECT_EQ(ToUpperSJIS(text), "AB" + Sjis("ア") + Sjis("Ｂ") + std::string("\x83\x61", 2) + "Z");
}

// The half-width voiced mark gets a character of its own and isn't merged with the kana before it:
// ｶﾞ gives カ゛, not ガ. Double-byte characters, the tab and the byte 0x80 stay as they are.
TEST(MailTextTest, ToFullWidthMapsAsciiAndHalfWidthKana) {
    EXPECT_EQ(ToFullWidth("Ab1 ~"), Sjis("Ａｂ１　￣"));
    EXPECT_EQ(ToFullWidth(Sjis("ｶﾞ") + Sjis("漢")), Sjis("カ゛漢"));
    EXPECT_EQ(ToFullWidth(std::string("\t\x80", 2)), std::string("\t\x80", 2));
}

TEST(MailTextTest, TrimsWhiteSpace) {
    EXPECT_EQ(TrimLeft(" \t x y \r\n"), "x y \r\n");
    EXPECT_EQ(TrimRight(" \t x y \r\n"), " \t x y");
    EXPECT_EQ(TrimRight("   "), "");
}

TEST(MailTextTest, BytesConversions) {
    // The length is given so that the zero byte in the middle is part of the data; both
    // conversions must carry it through.
    Bytes bytes = StringToBytes(std::string("a\0b", 3));
    ASSERT_EQ(bytes.size(), 3u);
    const unsigned char more[] = {'c', 'd'};
    AppendBytes(bytes, more, more + 2);
    EXPECT_EQ(BytesToString(bytes), std::string("a\0bcd", 5));
}

TEST(MailMessagesTest, StringsLoadAsShiftJisWithTheirLastLine) {
    std::string text;
    ASSERT_TRUE(LoadResourceString(IDS_PROJNAME, text));
    EXPECT_EQ(text, "Pop3ProxyServer");
    ASSERT_TRUE(LoadResourceString(IDS_TRAY_TIP, text));
    EXPECT_EQ(text, Sjis("メール英和翻訳"));
    const std::string last = Sjis("\n- テンゾ英和！ルリズ翻訳  メール英和翻訳 -");
    // The loop visits each number between the two identifiers, so every one of them must have a
    // string that ends with the common last line.
    for (UINT id = IDS_REPORT_ENGINE_PROBLEM; id <= IDS_SETTINGS_CONFLICT; ++id) {
        ASSERT_TRUE(LoadResourceString(id, text)) << id;
        // Without this check a shorter text would make the subtraction below wrap around, and
        // substr would throw.
        ASSERT_GE(text.size(), last.size());
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << id;
    }
    ASSERT_TRUE(LoadResourceString(IDS_SERVER_NOT_FOUND, text));
    // The position found must equal the byte length of the text before it, which proves that the
    // string starts with exactly that text.
    EXPECT_EQ(text.find(Sjis("ください。\nまた、")), Sjis("受信メールサーバが見つかりません。受信メールサーバのアドレスをご確認").size());
    EXPECT_FALSE(LoadResourceString(99, text));
}

TEST(MailMessagesTest, LongStringsLoadWhole) {
    std::string text;
    ASSERT_TRUE(LoadResourceString(9000, text));
    std::string expected;
    // Each round adds five characters of two bytes, so the whole string has 1200 bytes plus two
    // for the last character. A fixed buffer that cut it short would lose that character.
    for (int i = 0; i < 120; ++i) expected += Sjis("長い文字列");
    EXPECT_EQ(text, expected + Sjis("終"));
}

TEST(MailMessagesTest, WarningBoxGoesToTheInstalledHook) {
    std::string shown;
    SetWarningBoxHook([&](const std::string& text) { shown = text; });
    WarningBox(Sjis("警告です"));
    // The hook refers to the local variable shown, so it has to be removed before the test
    // returns.
    SetWarningBoxHook(nullptr);
    EXPECT_EQ(shown, Sjis("警告です"));
}

// The texts of 62 and 80 bytes need a second 64-byte block, the first of them only for the padding
// and length.
TEST(MD5DigestTest, Rfc1321Suite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        // 32 hex digits and the terminating zero.
        char out[33] = {};
        HexDigest(c.text, out);
        EXPECT_EQ(std::string(out), c.digest) << c.text;
    }
}

}  // namespace
}  // namespace mv::mail
