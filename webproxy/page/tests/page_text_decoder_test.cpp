/*
 * Feeds bodies of known bytes through the decoder and checks the text, the code page settled on
 * and the decisions reported on the way. Most tests go through Decode, where the producer pulls
 * text from the decoder and the decoder pulls bytes from a body that hands them out in chosen
 * pieces. A charset from the header is set before reading starts; otherwise the decoder has to
 * find one in the bytes. The remaining tests call the decoder directly to bound the size of its
 * reads, and check the function that finds the last whole character.
 */
#include "webproxy/page/page_text_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/pipeline/token_id_generator.h"
#include "platform/win32/codepage.h"
#include "engine/pipeline/token_text_store.h"
#include "testsupport/cp932_text.h"
#include "webproxy/page/url_fetcher_producer.h"

namespace mv::page {
namespace {

using mv::testing::Iconv;

// A body handed out in the given pieces; Remaining tells only what is
// already there, as a download in progress would.
class PiecesBody : public PageBodySource {
public:
    explicit PiecesBody(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
    std::int64_t Remaining() override {
        // This is 0 once the current piece is used up, even when more pieces follow, so 0 here
        // does not mean the end of the body. Only a Read that returns 0 means that.
        return next_ < pieces_.size() ? static_cast<std::int64_t>(pieces_[next_].size() - offset_) : 0;
    }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        ++reads_;
        // Finished and empty pieces are skipped here, at the start of the next read, so that 0 is
        // returned only when no piece is left.
        while (next_ < pieces_.size() && offset_ == pieces_[next_].size()) {
            ++next_;
            offset_ = 0;
        }
        if (next_ >= pieces_.size()) return 0;
        // A read never crosses into the next piece: asked for 100 bytes with 7 left, it gives 7.
        // This is what makes the cuts in the tables reach the decoder.
        const std::size_t count = std::min(maximum, pieces_[next_].size() - offset_);
        pieces_[next_].copy(buffer, count, offset_);
        offset_ += count;
        return count;
    }
    int reads_ = 0;

private:
    std::vector<std::string> pieces_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
};

class RecordingNotifier : public CodePageNotifier {
public:
    void SetCodePage(int codePage) override { codePages.push_back(codePage); }
    std::vector<int> codePages;
};

std::string Utf8(const std::u16string& text) { return mv::ToNarrow(text, CP_UTF8); }

struct Decoded {
    std::u16string text;
    // The code pages reported to the listener, in order; a later one replaces an earlier one.
    std::vector<int> told;
    int codePage = 0;
    int pieces = 0;
};

// The body through the decoder and the source producer, as a page chain
// reads it.
Decoded Decode(std::vector<std::string> pieces, const char* contentType = "",
               std::uint64_t contentLength = UNICODESimpleURLFetcherProducer::kNoContentLength) {
    PiecesBody body(std::move(pieces));
    RecordingNotifier notifier;
    PageTextDecoder decoder(&body, &notifier);
    int codePage = 0;
    // Without a usable charset in the header the code page is not marked as known, and the decoder
    // goes by the bytes of the body.
    if (ReadContentTypeCharset(contentType, codePage)) {
        decoder.SetCodePage(codePage);
        decoder.MarkCodePageKnown();
    }
    TokenIdGenerator generator;
    TokenTextStore store;
    UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store, contentLength);
    Decoded out;
    // The bound makes a producer that never ends fail the check after the loop instead of running
    // forever.
    for (int k = 0; k < 100000000; ++k) {
        const Token token = producer.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) break;
        EXPECT_EQ(TokenTypeOf(token), tokentype::Word);
        out.text += store.TextOf(token);
    }
    // Asking again after the end must give the end again.
    EXPECT_EQ(TokenTypeOf(producer.NextToken()), tokentype::EndOfFile);
    out.told = notifier.codePages;
    // Read only after the whole body, because the code page may still change while pieces arrive.
    out.codePage = decoder.CodePage();
    return out;
}

std::string Repeat(const std::string& text, std::size_t size) {
    std::string out;
    while (out.size() < size) out += text;
    // Cuts to the exact size, so the last copy may be partial. The 18-byte line below fits 1820
    // times into 32768 bytes, and the remaining 8 bytes are "<p>plain".
    out.resize(size);
    return out;
}

TEST(PageTextDecoderTest, DecodesEachCharsetWholeAcrossPieces) {
    const std::u16string japanese = u"<p>日本語のページです。</p>\n";
    const std::string euc = *Iconv(Utf8(japanese), "EUC-JP", "UTF-8");
    const std::string jis = *Iconv(Utf8(japanese), "ISO-2022-JP", "UTF-8");
    const std::string sjis = *Iconv(Utf8(japanese), "SHIFT_JIS", "UTF-8");
    // Plain ASCII says nothing about the charset, so the decoder must still be able to decide when
    // the first Japanese bytes come after it.
    const std::string ascii32k = Repeat("<p>plain text</p>\n", 32768);
    const std::string meta = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">";
    const std::u16string russian = u"<p>Привет</p>";
    const std::string koi8 = *Iconv(Utf8(russian), "KOI8-R", "UTF-8");
    const std::string utf8 = Utf8(japanese);
    // The cuts are chosen by byte. After the 3 bytes of "<p>", a cut at 4 splits the first
    // Shift_JIS pair, leaves one byte of a three-byte UTF-8 sequence, or falls right behind the
    // escape byte of ISO-2022-JP; the EUC-JP cut at 7 lies between two characters. The META cut at
    // 20 ends in "<meta ht", so the charset is only readable once both pieces are joined. Strings
    // with NUL bytes are given their length, as they would otherwise stop at the first one.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        const char* contentType;
        std::u16string text;
        int codePage;
    } cases[] = {
        {"EUC-JP by header", {euc.substr(0, 7), euc.substr(7)}, "text/html; charset=EUC-JP", japanese, 51932},
        {"ISO-2022-JP by sniffing", {jis.substr(0, 4), jis.substr(4)}, "text/html", japanese, 50220},
        {"KOI8-R by META cut in the tag", {meta.substr(0, 20), meta.substr(20) + koi8}, "",
         mv::ToWide(meta, 1252) + russian, 20866},
        {"KOI8-R by META", {meta + koi8}, "", mv::ToWide(meta, 1252) + russian, 20866},
        {"Shift_JIS pair across a cut", {sjis.substr(0, 4), sjis.substr(4)}, "", japanese, 932},
        {"UTF-8 sequence across a cut", {utf8.substr(0, 4), utf8.substr(4)}, "text/html; charset=utf-8", japanese,
         65001},
        {"32 KB of ASCII, then EUC-JP", {ascii32k, euc}, "", mv::ToWide(ascii32k, 1252) + japanese, 51932},
        {"UTF-16 by its byte-order mark", {std::string("\xFF\xFE<\0p\0>\0\xE5\x65", 10), std::string("\x2C\x67", 2)},
         "", u"\uFEFF<p>日本", 1200},
        {"empty body", {}, "", u"", 1252},
        // A token's text ends at its first NUL: the NUL goes, what follows it stays.
        {"NUL inside the text", {std::string("<p>a\0b\0\0c</p>", 13)}, "text/html; charset=utf-8", u"<p>abc</p>",
         65001},
    };
    for (const auto& c : cases) {
        const Decoded decoded = Decode(c.pieces, c.contentType);
        EXPECT_EQ(Utf8(decoded.text), Utf8(c.text)) << c.name;
        EXPECT_EQ(decoded.codePage, c.codePage) << c.name;
    }
}

// Pages that are not Japanese keep every character, whether or not they
// name their charset, and however the pieces cut them.
TEST(PageTextDecoderTest, WesternPagesKeepEveryCharacter) {
    // Every character here exists in ISO-8859-1, so the conversion below loses nothing. The mixed
    // text goes further and includes two characters that need surrogate pairs.
    const std::u16string western = u"<p>caf\u00E9 \u00A9 2024 M\u00FCnchen\u00A0Stra\u00DFe, na\u00EFve</p>\n";
    const std::u16string mixed = u"<p>caf\u00E9 \u00A0\u00A9 \u20AC \u201CSee\u201D \u2014 \U0001F600 \U00020BB7 "
                                 u"\uD55C\uAD6D\uC5B4 \u0420\u0443\u0441\u0441\u043A\u0438\u0439 \u65E5\u672C\u8A9E</p>\n";
    const std::string latin1 = *Iconv(Utf8(western), "ISO-8859-1", "UTF-8");
    const std::string utf8 = Utf8(mixed);
    const std::string shortMeta = "<html><head><meta charset=\"utf-8\"><title>t</title>";
    const std::string shortLatinMeta = "<meta charset=iso-8859-1>";
    // The letter is C3 A9 in UTF-8 and C3 stands at offset 6, so the cut is 7 and the first piece
    // ends in a lone lead byte.
    const std::size_t cut = utf8.find("\xC3") + 1;  // inside the first é
    // A page labelled iso-8859-1 is expected to report code page 1252. In the case that sniffs as
    // EUC-JP the first piece is pure ASCII, so the letters that mislead arrive only with the
    // second.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        const char* contentType;
        std::u16string text;
        int codePage;
    } cases[] = {
        {"UTF-8 by header", {utf8}, "text/html; charset=UTF-8", mixed, 65001},
        {"UTF-8 named by nothing", {utf8}, "text/html", mixed, 65001},
        {"UTF-8 named by nothing, cut in its first letter", {utf8.substr(0, cut), utf8.substr(cut)}, "", mixed, 65001},
        {"UTF-8 by a short META", {shortMeta + utf8}, "", mv::ToWide(shortMeta, 1252) + mixed, 65001},
        {"Latin-1 by header", {latin1}, "text/html; charset=iso-8859-1", western, 1252},
        {"Latin-1 named by nothing", {latin1}, "", western, 1252},
        {"Latin-1 that sniffs as EUC-JP", {"<p>", *Iconv("caf\u00E9 in M\u00FCnchen</p>", "ISO-8859-1", "UTF-8")}, "",
         u"<p>caf\u00E9 in M\u00FCnchen</p>", 1252},
        {"Latin-1 by a short META", {shortLatinMeta + latin1}, "", mv::ToWide(shortLatinMeta, 1252) + western, 1252},
    };
    for (const auto& c : cases) {
        const Decoded decoded = Decode(c.pieces, c.contentType);
        EXPECT_EQ(Utf8(decoded.text), Utf8(c.text)) << c.name;
        EXPECT_EQ(decoded.codePage, c.codePage) << c.name;
    }
}

TEST(PageTextDecoderTest, TellsTheListenerEachDecision) {
    const std::string euc = *Iconv("<p>日本</p>", "EUC-JP", "UTF-8");
    // A charset from the header is reported once and nothing revises it.
    EXPECT_EQ(Decode({euc}, "text/html; charset=x-euc").told, (std::vector<int>{51932}));
    // Without a header the ASCII piece first yields 932, and the EUC-JP bytes then correct it to
    // 51932. A listener must accept such a change in the middle of a page.
    EXPECT_EQ(Decode({"<p>abc</p>", euc}).told, (std::vector<int>{932, 51932}));
}

TEST(PageTextDecoderTest, ContentLengthEndsTheBodyButNotTheMappersText) {
    const std::string page = "<p>abc</p>";
    // The length is 10, exactly the first piece, so "more" is left out. Without a length the body
    // runs until Read returns 0.
    EXPECT_EQ(Decode({page, "more"}, "", page.size()).text, u"<p>abc</p>");
    EXPECT_EQ(Decode({page, "more"}).text, u"<p>abc</p>more");
    // Bytes the mapper cannot place yet still come out at the end.
    EXPECT_EQ(Decode({"\xA1\xA1\xA1"}, "text/html; charset=iso-2022-jp", 3).text, u"\uFF61\uFF61\uFF61");
}

// A body of "<" and then 10 MB without ">", made as it is read.
class EndlessTagBody : public PageBodySource {
public:
    std::int64_t Remaining() override { return static_cast<std::int64_t>(left_); }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        const std::size_t count = std::min(maximum, left_);
        std::fill(buffer, buffer + count, 'a');
        // Only the very first byte of the body opens the tag; later reads are all letters. The
        // count is checked because nothing may be written when nothing is handed out.
        if (first_ && count > 0) buffer[0] = '<';
        first_ = false;
        left_ -= count;
        return count;
    }

private:
    // The extra 1 is the opening "<".
    std::size_t left_ = 10 * 1024 * 1024 + 1;
    bool first_ = true;
};

TEST(PageTextDecoderTest, AnEndlessTagIsReadInBoundedPieces) {
    EndlessTagBody body;
    PageTextDecoder decoder(&body, nullptr);
    std::size_t total = 0;
    for (int k = 0; k < 10000; ++k) {
        const std::u16string text = decoder.ReadText();
        if (text.empty()) break;
        // One call may return a full read plus the tag text held back before it, but no more. A
        // decoder that waited for the closing ">" would break this limit.
        EXPECT_LE(text.size(), PageTextDecoder::kReadSize + PageTextDecoder::kLongestHeldTag);
        total += text.size();
    }
    // The body is ASCII, one character per byte, so the sum shows that nothing was lost or doubled
    // when the tag was let go.
    EXPECT_EQ(total, 10u * 1024 * 1024 + 1);
}

TEST(PageTextDecoderTest, CompleteCharacters) {
    // In 932, "a", the pair 88 9F and a lone lead 88 give 3. A trail byte may itself be in the
    // lead range: 88 81 is a pair and the next 81 waits, giving 2, until 40 completes it and gives
    // 4. UTF-8 continuation bytes with no lead before them have nothing to wait for and all count.
    // UTF-16 rounds 3 bytes down to 2, and 1252 never holds any back.
    const struct {
        int codePage;
        std::string bytes;
        std::size_t complete;
    } cases[] = {
        {932, "a\x88\x9F\x88", 3},   {932, "\x88\x81\x81", 2},    {932, "\x88\x81\x81\x40", 4},
        {65001, "a\xE6\x97", 1},     {65001, "a\xE6\x97\xA5", 4}, {65001, "\xF0\x9F\x98", 0},
        {65001, "\x80\x80\x80\x80", 4}, {1200, "abc", 2},         {1252, "\x88\x9F\x88", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompleteCharacters(c.codePage, c.bytes, c.bytes.size()), c.complete)
            << c.codePage << " " << ::testing::PrintToString(c.bytes);
    }
}

// Only the end is looked at; the answer must still be the one a walk from the
// start gives, for runs of lead bytes of any length and trail bytes that could
// lead.
TEST(PageTextDecoderTest, CompleteCharactersAgreesWithAWalkFromTheStart) {
    // The reference answer: it steps one byte, or two from a lead byte, and stops when the next
    // step would pass the usable length.
    const auto walked = [](int codePage, const std::string& bytes, std::size_t usable) {
        const auto lead = [codePage](unsigned char b) {
            return codePage == 932 ? (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) : b >= 0x81 && b <= 0xFE;
        };
        std::size_t at = 0;
        while (at < usable && at + (lead(static_cast<unsigned char>(bytes[at])) ? 2 : 1) <= usable)
            at += lead(static_cast<unsigned char>(bytes[at])) ? 2 : 1;
        return at;
    };
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    std::mt19937 random(55);
    // These bytes sit at the edges of the lead ranges. A1 and FD are single bytes in 932 but lead
    // bytes in 936 and 950, and 40 and 7F lead in none of them.
    const unsigned char alphabet[] = {'a', 0x40, 0x7F, 0x81, 0x88, 0x9F, 0xA1, 0xE0, 0xFC, 0xFD, 0xFE};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& b : bytes) b = static_cast<char>(alphabet[random() % sizeof alphabet]);
        // The usable length is often shorter than the string, so bytes beyond it must not
        // influence the answer.
        const std::size_t usable = bytes.empty() ? 0 : random() % (bytes.size() + 1);
        for (const int codePage : {932, 936, 950}) {
            ASSERT_EQ(walked(codePage, bytes, usable), CompleteCharacters(codePage, bytes, usable))
                << codePage << " " << ::testing::PrintToString(bytes) << " usable " << usable;
        }
    }
}

}  // namespace
}  // namespace mv::page
