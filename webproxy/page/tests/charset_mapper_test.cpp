/*
 * Checks the conversion of Japanese page bytes to Shift_JIS at three levels: the streaming mapper,
 * the convertors and slot that do the byte work, and the function that classifies a buffer. The
 * mapper tests feed input through MapInChunks, which writes, reads and ends the input in the order
 * a caller would, and compare the output for many ways of cutting it. Expected bytes come from
 * hand-written tables and, for the full character set, from iconv.
 */
#include "webproxy/page/charset_mapper.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "testsupport/cp932_text.h"
#include "webproxy/page/code_type_convertors.h"
#include "webproxy/page/sniff_japanese_code_type.h"

namespace mv::page {
namespace {

using mv::testing::Iconv;

const std::string kEsc = "\x1b";

// What a mapper hands out: readable before NoMoreInput, and in all.
struct Mapped {
    // Stays shorter than the full output when the mapper is still holding bytes it cannot
    // classify.
    std::string beforeEnd;
    std::string all;
    JapaneseCodeType verdict = Undecided;
};

// Writes the input in chunks ending at `cuts`, each from an exactly sized
// buffer, and reads at moments and amounts the generator picks.
Mapped MapInChunks(const std::string& input, const std::vector<std::size_t>& cuts, std::mt19937* random) {
    // The cuts must ascend and stay within the input, since each chunk starts where the last one
    // ended. With a null generator everything ready is read after each write.
    CharsetMapper2SJIS mapper;
    Mapped out;
    const auto readSome = [&](bool all) {
        for (;;) {
            const std::size_t ready = mapper.BytesReady();
            if (ready == 0) return;
            std::size_t want = ready;
            if (random != nullptr && !all) {
                // A third of the time nothing is read, so output piles up inside the mapper;
                // otherwise one read takes between one byte and all that is ready.
                if ((*random)() % 3 == 0) return;
                want = 1 + (*random)() % ready;
            }
            std::vector<char> buffer(want);
            const std::size_t got = mapper.Read(buffer.data(), want);
            EXPECT_EQ(got, want);
            out.all.append(buffer.data(), got);
            if (random != nullptr && !all) return;
        }
    };
    std::size_t start = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (std::size_t end : ends) {
        // The copy has no spare bytes behind it, so a read past the chunk leaves the allocation,
        // where a memory checker can notice it. It is also freed after each round, so the mapper
        // must not keep a pointer into it.
        std::vector<char> chunk(input.begin() + static_cast<std::ptrdiff_t>(start),
                                input.begin() + static_cast<std::ptrdiff_t>(end));
        mapper.Write(chunk.data(), chunk.size());
        readSome(false);
        start = end;
    }
    // Drains the mapper before the end is announced, so beforeEnd holds exactly what it releases
    // without knowing that the input is over.
    readSome(true);
    out.beforeEnd = out.all;
    // An empty mapper is not a finished one: more input could still come until NoMoreInput is
    // called.
    EXPECT_FALSE(mapper.IsFinished());
    mapper.NoMoreInput();
    readSome(true);
    EXPECT_TRUE(mapper.IsFinished());
    out.verdict = mapper.Verdict();
    return out;
}

Mapped MapWhole(const std::string& input) { return MapInChunks(input, {}, nullptr); }

// Whole, cut once at every position, and in random cuts read at random
// moments: the output is always the same.
void ExpectCutIndependent(const std::string& input, const Mapped& whole) {
    // Cuts at 0 and at the full size are included, so a write of no bytes is tried at either end.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        const Mapped cutOnce = MapInChunks(input, {cut}, nullptr);
        ASSERT_EQ(cutOnce.all, whole.all) << "cut at " << cut;
        ASSERT_EQ(cutOnce.verdict, whole.verdict) << "cut at " << cut;
    }
    // Seeding from the input's length makes a failing round repeat on the next run.
    std::mt19937 random(static_cast<unsigned>(input.size()));
    for (int round = 0; round < 50; ++round) {
        std::vector<std::size_t> cuts;
        // Chunks are one to four bytes long, which splits escape sequences and two-byte characters
        // at varying places. The first cut is 0, so a non-empty input begins with an empty write.
        for (std::size_t at = 0; at < input.size(); at += 1 + random() % 4) cuts.push_back(at);
        const Mapped cutMany = MapInChunks(input, cuts, &random);
        ASSERT_EQ(cutMany.all, whole.all) << "round " << round;
    }
}

// The EUC-JP pair B0 A1 becomes 88 9F. Pairs like it could also be Shift_JIS, so in "decided late"
// they are held until F0 settles the matter and are then converted from the first one on. Without
// a verdict the held bytes come out unchanged after NoMoreInput. A lead byte or escape left
// incomplete at the end is dropped.
TEST(CharsetMapperTest, MapsWholeAndInAnyCuts) {
    const struct {
        const char* name;
        std::string input;
        std::string output;
        std::string beforeEnd;  // readable before NoMoreInput
        JapaneseCodeType verdict;
    } cases[] = {
        {"plain ASCII", "Hello,\r\nworld.\n", "Hello,\r\nworld.\n", "Hello,\r\nworld.\n", Undecided},
        {"no verdict", "\xA1\xA1\xA1", "\xA1\xA1\xA1", "", Undecided},
        {"no verdict after text", "ab\xA1\xA1\xA1", "ab\xA1\xA1\xA1", "ab", Undecided},
        {"new JIS", "abc" + kEsc + "$B\x30\x21" + kEsc + "(B", "abc\x88\x9F", "abc\x88\x9F", NewJis},
        {"old JIS", kEsc + "$@\x30\x21\x30\x22" + kEsc + "(Jx", "\x88\x9F\x88\xA0x", "\x88\x9F\x88\xA0x", OldJis},
        {"JIS line end in two-byte mode", kEsc + "$B\x30\x21\r\n\x30\x21", "\x88\x9F\r\n\x30\x21",
         "\x88\x9F\r\n\x30\x21", NewJis},
        {"EUC-JP", "a\xC6\xFC\xCB\xDC\x8E\xB1", "a\x93\xFA\x96\x7B\xB1", "a\x93\xFA\x96\x7B\xB1", Euc},
        {"EUC-JP decided late", "\xB0\xA1\xB0\xA1\xB0\xA1\xF0\xA1", "\x88\x9F\x88\x9F\x88\x9F\xE8\x9F",
         "\x88\x9F\x88\x9F\x88\x9F\xE8\x9F", Euc},
        {"Shift_JIS", "x\x93\xFA\x96\x7B", "x\x93\xFA\x96\x7B", "x\x93\xFA\x96\x7B", ShiftJis},
        {"NEC kanji-in passes its bytes", "ab" + kEsc + "Kcd" + kEsc + "H", "abcd", "abcd", NecJis},
        {"lone EUC lead at the end", "\xC6\xFC\xB0", "\x93\xFA", "\x93\xFA", Euc},
        {"lone ESC at the end", kEsc + "$B\x30\x21" + kEsc, "\x88\x9F", "\x88\x9F", NewJis},
        {"ESC $ without its final byte", kEsc + "$B\x30\x21" + kEsc + "$", "\x88\x9F", "\x88\x9F", NewJis},
        {"unknown escape dropped", kEsc + "$B" + kEsc + "x\x30\x21", "\x88\x9F", "\x88\x9F", NewJis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mapped whole = MapWhole(c.input);
        EXPECT_EQ(whole.all, c.output);
        EXPECT_EQ(whole.beforeEnd, c.beforeEnd);
        EXPECT_EQ(whole.verdict, c.verdict);
        // Output cannot outgrow input: escapes vanish, a pair stays a pair, and 8E B1 shrinks to
        // the single byte B1.
        EXPECT_LE(whole.all.size(), c.input.size());
        ExpectCutIndependent(c.input, whole);
    }
}

TEST(CharsetMapperTest, TextBeforeTheVerdictIsReadableAtOnce) {
    CharsetMapper2SJIS mapper;
    mapper.Write("abc", 3);
    char buffer[16];
    ASSERT_EQ(mapper.BytesReady(), 3u);
    ASSERT_EQ(mapper.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    const std::string jis = kEsc + "$B\x30\x21" + kEsc + "(B";
    // A lone ESC may begin a JIS sequence, so it is held back and nothing becomes readable until
    // the rest arrives.
    mapper.Write(jis.data(), 1);
    EXPECT_EQ(mapper.BytesReady(), 0u);
    mapper.Write(jis.data() + 1, jis.size() - 1);
    EXPECT_EQ(mapper.Verdict(), NewJis);
    // Asking for sixteen bytes when two are ready yields two.
    ASSERT_EQ(mapper.Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(std::string(buffer, 2), "\x88\x9F");
    EXPECT_FALSE(mapper.IsFinished());
    mapper.NoMoreInput();
    EXPECT_TRUE(mapper.IsFinished());
}

// Every JIS X 0208 character, with ASCII letters and digits on several
// lines, written by iconv as EUC-JP and as ISO-2022-JP, comes out as
// iconv's Shift_JIS of the same text.
TEST(CharsetMapperTest, AgreesWithIconvOnEveryJisX0208Character) {
    std::string utf8;
    int characters = 0;
    for (int row = 0x21; row <= 0x7E; ++row) {
        for (int cell = 0x21; cell <= 0x7E; ++cell) {
            // Setting the high bit of a row and cell gives the EUC-JP pair; iconv refuses the
            // unassigned ones, which are skipped.
            const std::string euc{static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)};
            const auto character = Iconv(euc, "UTF-8", "EUC-JP");
            if (!character) continue;
            utf8 += *character;
            // The ASCII run after each 37th character forces the ISO-2022-JP form to leave and
            // re-enter two-byte mode many times.
            if (++characters % 37 == 0) utf8 += " Ab" + std::to_string(characters) + "\r\n";
        }
    }
    // Without this floor, an iconv that refused nearly everything would leave almost nothing to
    // compare and the test would still pass.
    ASSERT_GT(characters, 6800);
    const auto sjis = Iconv(utf8, "SHIFT_JIS", "UTF-8");
    const auto euc = Iconv(utf8, "EUC-JP", "UTF-8");
    const auto jis = Iconv(utf8, "ISO-2022-JP", "UTF-8");
    ASSERT_TRUE(sjis && euc && jis);
    EXPECT_EQ(MapWhole(*euc).all, *sjis);
    EXPECT_EQ(MapWhole(*jis).all, *sjis);
    std::mt19937 random(51);
    for (const std::string* input : {&*euc, &*jis}) {
        std::vector<std::size_t> cuts;
        // Chunks of 1 to 700 bytes keep the long text affordable while still splitting characters.
        for (std::size_t at = 0; at < input->size(); at += 1 + random() % 700) cuts.push_back(at);
        EXPECT_EQ(MapInChunks(*input, cuts, &random).all, *sjis);
    }
}

// Runs all calls through one convertor, so a lead byte at the end of one call meets its second
// byte in the next.
std::string Convert(RealCodeTypeConvertor& convertor, const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& in : calls) {
        // A call may write more than it was given: for B0 and then A1, the first writes nothing
        // and the second writes two bytes for one. The extra byte keeps the buffer non-empty for
        // an empty call.
        std::vector<std::uint8_t> buffer(2 * in.size() + 1);
        const std::size_t written =
            convertor.Convert(buffer.data(), reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
        EXPECT_LE(written, 2 * in.size());
        out.append(reinterpret_cast<const char*>(buffer.data()), written);
    }
    return out;
}

// A lead byte followed by something that cannot complete the pair passes through together with it,
// as in B0 "A"; a lead byte with nothing after it is not written.
TEST(CodeTypeConvertorTest, EucToShiftJis) {
    const struct {
        std::vector<std::string> calls;
        std::string output;
    } cases[] = {
        {{"\xB0", "\xA1"}, "\x88\x9F"},
        {{"\x8E\xB1"}, "\xB1"},
        {{"\x8E", "\xB1"}, "\xB1"},
        {{"\x8E" "A"}, "\x8E" "A"},
        {{"\xB0" "A"}, "\xB0" "A"},
        {{"a\x8F\xFF\x80"}, "a\x8F\xFF\x80"},
        {{"\xB0"}, ""},
    };
    for (const auto& c : cases) {
        // A new convertor for each case, because one that ended on a lead byte would carry it into
        // the next.
        EUCToShiftJISConvertor convertor;
        EXPECT_EQ(Convert(convertor, c.calls), c.output) << ::testing::PrintToString(c.calls);
    }
}

// CR or LF ends two-byte mode by itself, so the 30 21 after the line end comes out as plain bytes
// although no escape came before it.
TEST(CodeTypeConvertorTest, SevenBitJisToShiftJis) {
    const struct {
        std::vector<std::string> calls;
        std::string output;
    } cases[] = {
        {{kEsc + "$B\x30\x21" + kEsc + "(Ba"}, "\x88\x9F" "a"},
        {{kEsc, "$", "B", "\x30", "\x21"}, "\x88\x9F"},
        {{kEsc + "$B\x30\x21\n\x30\x21"}, "\x88\x9F\n\x30\x21"},
        {{kEsc + "$B\x30\x21\r\x30\x21"}, "\x88\x9F\r\x30\x21"},
        // JIS X 0201 katakana and shift-out are not interpreted.
        {{kEsc + "(I\x31\x0E\x31"}, "\x31\x0E\x31"},
        {{kEsc + "K\x30\x21"}, "\x30\x21"},
    };
    for (const auto& c : cases) {
        SevenToShiftJISConvertor convertor;
        EXPECT_EQ(Convert(convertor, c.calls), c.output) << ::testing::PrintToString(c.calls);
    }
}

// Two rows share one lead byte. Row 30 is even, so 21 becomes 9F; row 21 is odd, so 21 becomes 40.
// In odd rows the second byte skips 7F, which is why 60 gives 80, and from row 5F on the lead byte
// jumps from 9F to E0.
TEST(CodeTypeConvertorTest, JisToShiftJisArithmetic) {
    const struct {
        std::uint8_t first, second, sjisFirst, sjisSecond;
    } cases[] = {
        {0x21, 0x21, 0x81, 0x40}, {0x30, 0x21, 0x88, 0x9F}, {0x24, 0x22, 0x82, 0xA0},
        {0x5F, 0x21, 0xE0, 0x40}, {0x74, 0x26, 0xEA, 0xA4}, {0x21, 0x60, 0x81, 0x80},
    };
    for (const auto& c : cases) {
        // JisToShiftJis changes both arguments in place, so it works on copies and the table keeps
        // the originals for the message.
        std::uint8_t first = c.first;
        std::uint8_t second = c.second;
        JisToShiftJis(first, second);
        EXPECT_EQ(first, c.sjisFirst) << int(c.first) << " " << int(c.second);
        EXPECT_EQ(second, c.sjisSecond) << int(c.first) << " " << int(c.second);
    }
}

// Converting B0 A1 tells the choices apart: the EUC convertor gives 88 9F, while for the other two
// types the bytes come back unchanged.
TEST(ConvertorSlotTest, TheFirstTypeChoosesTheConvertor) {
    const struct {
        JapaneseCodeType type;
        std::string output;
    } cases[] = {
        {Euc, "\x88\x9F"}, {NewJis, "\xB0\xA1"}, {ShiftJis, "\xB0\xA1"},
    };
    for (const auto& c : cases) {
        ConvertorSlot slot;
        slot.SelectCodeType(c.type);
        // Offers a type that differs from the first, which the slot must ignore.
        slot.SelectCodeType(Euc == c.type ? NewJis : Euc);
        EXPECT_EQ(slot.SelectedCodeType(), c.type);
        std::uint8_t out[4];
        const std::uint8_t in[] = {0xB0, 0xA1};
        // The conversion is an argument of the string's constructor, so it has filled the buffer
        // before the string copies from it.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), slot.Convert(out, in, 2)), c.output);
    }
}

// Bytes that fit both encodings give EucOrShiftJis until one of them rules the other out: FE after
// A4 cannot be Shift_JIS, and 41 after 8E cannot be EUC-JP. An escape cut short, ESC "$", still
// counts as ASCII.
TEST(SniffJapaneseCodeTypeTest, ClassifiesWholeBuffers) {
    const struct {
        std::string bytes;
        JapaneseCodeType type;
    } cases[] = {
        {"", Ascii},
        {"abc", Ascii},
        {kEsc + "$@", OldJis},
        {"x" + kEsc + "$B", NewJis},
        {kEsc + "K", NecJis},
        {kEsc + "$", Ascii},
        {"\xA4\xA2\xA4\xA4", EucOrShiftJis},
        {"\xA4\xA2\xA4\xA4\xF0", Euc},
        {"\x88\x9F", ShiftJis},
        {"\xB1" "a", ShiftJis},
        {"\xA4\xFE", Euc},
        {"\x8E\xB1", EucOrShiftJis},
        {"\x8E\x41", ShiftJis},
        {"\xE0\x40", ShiftJis},
        {"\xE0\xFD", Euc},
        {"\xE0\xA1", EucOrShiftJis},
        // After a kana byte and a high lead, the scan runs on to a sign.
        {"\xB0\xE0\xA1\xA1\x90", ShiftJis},
        {"\xB0\xE0\xA1\xA1\xFD", Euc},
        {"\xB0\xE0\xA1\x30\x90", ShiftJis},
        // 0xFF ends the scan.
        {"\xA4\xA2\xFF\x88\x9F", EucOrShiftJis},
        {"ab\xFF" + kEsc + "$B", Ascii},
    };
    for (const auto& c : cases) {
        const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(SniffJapaneseCodeType(exact.data(), exact.size()), c.type) << ::testing::PrintToString(c.bytes);
        // The same after plain text of every length around a word of eight.
        for (std::size_t before = 1; before <= 17; ++before) {
            // Leading text moves the deciding bytes through each offset within a word, so a scan
            // that takes plain text in larger steps must still find them and give the same answer.
            std::vector<char> late(before, 'p');
            late.insert(late.end(), c.bytes.begin(), c.bytes.end());
            EXPECT_EQ(SniffJapaneseCodeType(late.data(), late.size()), c.type)
                << before << " bytes before " << ::testing::PrintToString(c.bytes);
        }
    }
}

}  // namespace
}  // namespace mv::page
