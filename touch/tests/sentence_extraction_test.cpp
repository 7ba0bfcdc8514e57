/*
 * Checks the steps that turn a touch record into the sentence under the pointer: splitting the
 * record, classing and normalising its code page 932 text, joining Japanese lines and cutting at
 * sentence ends. A record's position counts characters but the extraction works in bytes, so
 * CharIndexToByteOffset comes first. Sentence ends come from a callback that the tests script, so
 * no engine is needed; they are byte offsets into the normalised text, not into the text handed
 * in.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/codepage.h"
#include "touch/sentence_extraction.h"
#include "touch/touch_record.h"

namespace mv::touch {
namespace {

std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

TEST(TouchRecordTest, FieldsAndMissingSeparators) {
    struct Case {
        std::string record, position, key1, key2, context;
    };
    // The position ends at \x01, the first key runs from there to \x02, the second from there to
    // \x03, and the context follows. The last literal is split before ctx because the hex escape
    // would otherwise take in the c.
    const Case cases[] = {
        {"5\x01key\x02rest\x03See the dog.", "5", "key", "rest", "See the dog."},
        {"12\x01\x02\x03", "12", "", "", ""},
        // Without separators the position is empty and the context is the whole record.
        {"plain text", "", "", "", "plain text"},
        // Out of order: a key whose end comes before its start is empty.
        {"3\x02two\x01one\x03" "ctx", "3\x02two", "", "two\x01one", "ctx"},
    };
    for (const Case& c : cases) {
        const TouchRecord record = ParseTouchRecord(c.record);
        EXPECT_EQ(record.position, c.position) << c.record;
        EXPECT_EQ(record.key1, c.key1) << c.record;
        EXPECT_EQ(record.key2, c.key2) << c.record;
        EXPECT_EQ(record.context, c.context) << c.record;
    }
    // Leading blanks and a sign are read; text that does not start with a number gives 0, and too
    // large a value stops at the 32-bit maximum.
    EXPECT_EQ(PositionValue(" -3"), -3);
    EXPECT_EQ(PositionValue("x5"), 0);
    EXPECT_EQ(PositionValue("99999999999999"), 2147483647);
}

TEST(SentenceExtractionTest, ClassesOfCodePage932) {
    const std::string text = "\r \x81\x40" + Sjis(u"日") + "\xB1" "a>\x80";
    const int expected[] = {kLineBreak, kSpace, kIdeographicSpace, kDoubleByte, kHalfWidthKana,
                            kAscii,     kQuoteMark, kOtherHigh, kEndOfText};
    std::size_t pos = 0, length = 0;
    // Each returned length leads to the next character, so a wrong one shows up as a wrong class
    // later. The offsets are 0, 1, 2, 4, 6, 7, 8, 9, and the end at 10.
    for (const int cls : expected) {
        EXPECT_EQ(ClassifyChar(text, pos, &length), cls) << "at " << pos;
        pos += length;
    }
    // A lead byte at the very end has no trail: one byte of its own.
    EXPECT_EQ(ClassifyChar("\x88", 0, &length), kOtherHigh);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(CharIndexToByteOffset(Sjis(u"日本") + "ab", 3), 5u);
    EXPECT_EQ(CharIndexToByteOffset("ab", 10), 2u);
    // Index 4 lies past the NUL at offset 2, where counting stops.
    EXPECT_EQ(CharIndexToByteOffset(std::string("ab\0cd", 5), 4), 2u);
    EXPECT_EQ(CharIndexToByteOffset("ab", -4), 0u);
}

struct ExtractCase {
    const char* name;
    std::string context;
    long position;
    std::vector<unsigned> ends0, ends1;  // in the normalised text
    std::string sentence;
};

TEST(SentenceExtractionTest, SentenceUnderThePointer) {
    const std::string ja1 = Sjis(u"日本語の"), ja2 = Sjis(u"文です。");
    // In the divided word the end 17 still counts the hyphen and CR LF, since that joining comes
    // after the search for ends. In the lone CR case B moves from 10 to 11; unmoved, it would
    // equal the end 10 and give the first sentence.
    const ExtractCase cases[] = {
        {"pointer on 'the'", "See the dog. It runs.", 5, {12, 21}, {12, 21}, "See the dog."},
        {"second sentence", "See the dog. It runs.", 14, {12, 21}, {}, "It runs."},
        {"word divided at a line end", "A foo-\r\nbar here.", 2, {17}, {}, "A foobar here."},
        {"single-letter hyphen is not joined", "a -\nb.", 0, {7}, {}, "a - b."},
        {"one Japanese line break goes", ja1 + "\r\n" + ja2, 1, {}, {18}, ja1 + ja2},
        {"blank line between Japanese lines stays as a break",
         ja1 + "\r\n\r\n" + ja2, 1, {}, {8, 20}, ja1},
        {"no ends: the whole normalised, joined text unreflowed", "one\rtwo  " + ja1 + "\n" + ja2, 0, {}, {},
         "one\r\ntwo  " + ja1 + "  " + ja2},
        {"past the last end", "Hello there. More", 15, {12}, {12}, ""},
        {"quoted mail lines", "> Hello\r\n> world.", 3, {17}, {}, "> Hello world."},
        // "Hi\rthere. Bye." becomes "Hi\r\nthere. Bye.": the pointer on 'B' moves with the inserted LF.
        {"lone CR before the pointer", "Hi\rthere. Bye.", 10, {10, 15}, {}, "Bye."},
        {"lone LF before the pointer", "Hi\nthere. Bye.", 10, {10, 15}, {}, "Bye."},
        {"pointer on the end itself belongs to the sentence before", "Go. Now.", 3, {3, 8}, {}, "Go."},
    };
    for (const ExtractCase& c : cases) {
        const std::size_t offset = CharIndexToByteOffset(c.context, c.position);
        std::vector<int> asked;
        const SentenceEndsFinder finder = [&](int engine, const std::string&) {
            asked.push_back(engine);
            return engine == 0 ? c.ends0 : c.ends1;
        };
        // A start value that no case expects, so the empty sentence past the last end must really
        // be written.
        std::string sentence = "unchanged";
        ASSERT_TRUE(ExtractSentence(c.context, offset, finder, sentence)) << c.name;
        EXPECT_EQ(sentence, c.sentence) << c.name;
        // Both engines are asked, 0 before 1, whether or not the first gave ends.
        EXPECT_EQ(asked, (std::vector<int>{0, 1})) << c.name;
    }
}

TEST(SentenceExtractionTest, FailingEndSearchFailsTheExtraction) {
    std::string sentence = "kept";
    // The exception must not leave ExtractSentence: it returns false and the caller's text stays
    // as it was.
    const SentenceEndsFinder failing = [](int, const std::string&) -> std::vector<unsigned> {
        throw std::runtime_error("no engine");
    };
    EXPECT_FALSE(ExtractSentence("Some text.", 0, failing, sentence));
    EXPECT_EQ(sentence, "kept");
}

TEST(SentenceExtractionTest, JoiningJapaneseLines) {
    const std::string a = Sjis(u"あ"), b = Sjis(u"い");
    struct Case {
        std::string text;
        // When true, each byte of a dropped break becomes one space, so offsets into the text stay
        // valid.
        bool keepLength;
        std::string joined;
    };
    const Case cases[] = {
        {a + "\r\n" + b, true, a + "  " + b},
        {a + "\r\n" + b, false, a + b},
        {a + "\r\n> " + b, false, a + b},  // quote marks and spaces belong to the break
        {a + "\r\n\r\n" + b, false, a + "\r\n\r\n" + b},
        {a + "\r\nx\r\n" + b, false, a + "\r\nx\r\n" + b},  // an ASCII word ends the run
        {"x\r\n" + b, false, "x\r\n" + b},
        {a + "\x81\x40" + b, true, a + "  " + b},
        {a + "\x81\x40" + b, false, a + b},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinJapaneseLines(c.text, c.keepLength), c.joined);
}

TEST(SentenceExtractionTest, TextMadeReadyForTheEngine) {
    EXPECT_EQ(NormalizeText("abc\rdef\n"), "abc\r\ndef\r\n");
    // The control byte becomes a space, while tabs and the ideographic space stay.
    EXPECT_EQ(NormalizeText("a\r\nb\tc\x01" "d\x81\x40"), "a\r\nb\tc d\x81\x40");
    EXPECT_EQ(NormalizeLineEnds("\nA\rB\r\nC\nD"), "\nA\r\nB\r\nC\r\nD");
}

TEST(SentenceExtractionTest, EngineCharacterEndsBecomeByteOffsets) {
    EXPECT_EQ(CharEndsToByteOffsets(u"日本語ab", {3, 5}), (std::vector<unsigned>{6, 8}));
    // An end past the text is held at its length, so 9 gives 2.
    EXPECT_EQ(CharEndsToByteOffsets(u"ab", {1, 9}), (std::vector<unsigned>{1, 2}));
}

}  // namespace
}  // namespace mv::touch
