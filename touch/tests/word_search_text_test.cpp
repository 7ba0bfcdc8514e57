// The texts of a dictionary-mode look-up: the English result's fields, the
// Japanese body on one line, and keys cut and shortened by whole characters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/codepage.h"
#include "touch/word_search_text.h"

namespace mv::touch {
namespace {

std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

TEST(WordSearchTextTest, EnglishResultFields) {
    struct Case {
        std::string result;
        bool hasCode;
        std::string code, pronunciation, body;
    };
    const Case cases[] = {
        {"\x1e" "N1\x1b*d\xc9\x94g\x1c" "body\r\nmore", true, "N1", "d\xc9\x94g", "body\r\nmore"},
        {"just a body", false, "", "", "just a body"},
        {"*pron\x1c" "body", false, "", "pron", "body"},
        {"\x1e" "N\x1b" "body", true, "N", "", "body"},
        // A code of 20 bytes keeps 15; a pronunciation keeps 31.
        {"\x1e" "ABCDEFGHIJKLMNOPQRST\x1b" "b", true, "ABCDEFGHIJKLMNO", "", "b"},
        {"*" + std::string(40, 'p') + "\x1c" "b", false, "", std::string(31, 'p'), "b"},
        // A field without its end byte runs to the end; the body is empty.
        {"*pron and body", false, "", "pron and body", ""},
        {"\x1e" "code*pron\x1c" "body", true, "code*pron\x1c" "body", "", ""},
        // The result ends at its first NUL.
        {std::string("body\0junk", 9), false, "", "", "body"},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        EntryInformation information;
        std::string body = "old";
        ParseEnglishResult(c.result, information, body);
        EXPECT_EQ(information.hasCode, c.hasCode) << c.result;
        EXPECT_EQ(information.code, c.code.substr(0, 15)) << c.result;
        EXPECT_EQ(information.pronunciation, c.pronunciation) << c.result;
        EXPECT_EQ(body, c.body) << c.result;
    }
}

TEST(WordSearchTextTest, JapaneseBodyLinesAreJoinedOnOneLine) {
    EXPECT_EQ(JoinJapaneseBody("A\r\nB\r\nC"), "A, B, C\r\n");
    EXPECT_EQ(JoinJapaneseBody("A\rB\nC\r\n"), "A, B, C\r\n");
    EXPECT_EQ(JoinJapaneseBody("dog"), "dog\r\n");
    EXPECT_EQ(JoinJapaneseBody(""), "\r\n");
}

TEST(WordSearchTextTest, KeysAreCutAndShortenedByWholeCharacters) {
    const std::string three = Sjis(u"犬猫鳥");
    EXPECT_EQ(LengthWithoutLastCharacter(three), 4u);
    EXPECT_EQ(LengthWithoutLastCharacter(three.substr(0, 2)), 0u);
    // "ａx" (0x82 0x81 x): the trail byte 0x81 is also a lead-byte value, yet
    // only x goes and "ａ" is tried whole.
    const std::string wideA = Sjis(u"ａ") + "x";
    EXPECT_EQ(LengthWithoutLastCharacter(wideA), 2u);
    const std::string ambiguous = "\x81\x81" "a";  // 0x81 0x81 is one character
    EXPECT_EQ(LengthWithoutLastCharacter(ambiguous), 2u);

    // 300 bytes of double-byte characters after one ASCII byte: cut before the character that would not fit.
    std::string key = "a";
    while (key.size() < 300) key += Sjis(u"犬");
    std::vector<char> buffer(kKeyBufferSize + 8, '#');
    CopyToKeyBuffer(key, buffer.data(), kKeyBufferSize);
    const std::string copied(buffer.data());
    EXPECT_EQ(copied.size(), 255u);
    EXPECT_EQ(copied, key.substr(0, 255));
    EXPECT_EQ(buffer[kKeyBufferSize], '#');

    key = "ab";
    while (key.size() < 300) key += Sjis(u"犬");
    CopyToKeyBuffer(key, buffer.data(), kKeyBufferSize);
    EXPECT_EQ(std::string(buffer.data()).size(), 254u);  // the next character would need 256 bytes

    CopyToKeyBuffer("short", buffer.data(), kKeyBufferSize);
    EXPECT_STREQ(buffer.data(), "short");
}

}  // namespace
}  // namespace mv::touch
