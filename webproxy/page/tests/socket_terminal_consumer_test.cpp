/*
 * Checks the bytes that leave the end of a token chain, first from a hand-made token list, then
 * from whole pages run through decoder, producer and inserter chain. The consumer pulls: Pump
 * takes a token from the source, looks up its text in the TokenTextStore and passes the encoded
 * bytes to a writer or socket. Source and consumer therefore need the same store. The last test
 * also watches how many texts and serials stay in use.
 */
#include "webproxy/page/socket_terminal_consumer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "engine/pipeline/markup/markup_scheme_loader.h"
#include "engine/pipeline/markup/markup_scheme_reader.h"
#include "engine/pipeline/markup/sgml_markup_tags.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "platform/win32/codepage.h"
#include "testsupport/cp932_text.h"
#include "webproxy/page/html_inserter_chain.h"
#include "webproxy/page/url_fetcher_producer.h"

namespace mv::page {
namespace {

using mv::testing::Iconv;

// Hands out the given tokens, then EOF.
class TokenList : public Producer {
public:
    TokenList(TokenIdGenerator& generator, TokenTextStore& store) : store_(store) { SetTokenIdGenerator(&generator); }
    void Add(std::uint32_t type, std::u16string_view text) {
        const Token token = tokenIdGenerator_->NewToken(type);
        store_.SetText(token, text);
        tokens_.push_back(token);
    }
    void AddBare(std::uint32_t type) { tokens_.push_back(tokenIdGenerator_->NewToken(type)); }
    Token NextToken() override {
        return next_ < tokens_.size() ? tokens_[next_++] : tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    }

private:
    TokenTextStore& store_;
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
};

class RecordingWriter : public webproxy::AbstractBufferedWriteSocketWrapper {
public:
    explicit RecordingWriter(std::string& sent) : sent_(sent) {}
    // The flush has to happen here: once the base destructor runs, this class's SendBytes can no
    // longer be reached through the virtual call.
    ~RecordingWriter() override { FlushQuietly(); }

private:
    void SendBytes(const char* bytes, std::size_t count) override { sent_.append(bytes, count); }
    std::string& sent_;
};

TEST(SocketTerminalConsumerTest, WritesEachTokenInTheOutputCodePage) {
    const struct {
        int codePage;
        std::string expected;
    } cases[] = {
        {65001, "<p>a\xE6\x97\xA5\xF0\x9F\x98\x80</p>"},
        {51932, "<p>a\x93\xFA?</p>"},
        {1252, "<p>a?" "?</p>"},
    };
    for (const auto& c : cases) {
        TokenIdGenerator generator;
        TokenTextStore store;
        TokenList source(generator, store);
        source.Add(tokentype::MarkupStartTag, u"<p>");
        source.Add(tokentype::Word, u"a");
        source.AddBare(tokentype::Space);
        source.Add(tokentype::Word, u"日");
        source.Add(tokentype::Word, u"\xD83D");
        source.Add(tokentype::Word, u"\xDE00");
        source.Add(tokentype::MarkupEndTag, u"</p>");
        std::string sent;
        {
            // The inner scope destroys the consumer, and with it the writer that flushes, before
            // sent is compared.
            SocketTerminalConsumer consumer(std::make_unique<RecordingWriter>(sent), &source, &store);
            consumer.SetCodePage(c.codePage);
            int pumps = 0;
            while (consumer.Pump()) ASSERT_LT(++pumps, 100);
            // Seven tokens were added and each counts as one pump, even the Space without text and
            // the lone surrogates; the pump that meets EndOfFile returns false and is not counted.
            EXPECT_EQ(pumps, 7);
            EXPECT_FALSE(consumer.Pump());
        }
        EXPECT_EQ(sent, c.expected) << c.codePage;
    }
}

class StringBody : public PageBodySource {
public:
    StringBody(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    std::int64_t Remaining() override { return static_cast<std::int64_t>(bytes_.size() - at_); }
    std::size_t Read(char* buffer, std::size_t maximum) override {
        const std::size_t count = bytes_.copy(buffer, std::min(maximum, piece_), at_);
        at_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    std::size_t piece_;
};

class EchoTranslator : public InlineTranslator {
public:
    std::u16string Translate(const std::u16string& text) override { return u"<" + text + u">"; }
};

// A whole page chain over a socket pair, with the consumer as the decoder's
// listener: what the browser receives.
std::string ServePage(const std::string& page, const char* contentType, std::size_t piece) {
    int sockets[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    std::string received;
    // Reads while the page is being written: a page larger than the socket's buffer would
    // otherwise block the writing side for good.
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = read(sockets[1], buffer, sizeof buffer)) > 0;) received.append(buffer, n);
    });
    {
        TokenIdGenerator generator;
        TokenTextStore store;
        // Built without a source because the objects depend on each other in a ring: the decoder
        // needs the consumer, the chain needs the producer on that decoder, and only then can
        // SetSource close the ring.
        SocketTerminalConsumer consumer(sockets[0], nullptr, &store);
        StringBody body(page, piece);
        PageTextDecoder decoder(&body, &consumer);
        int codePage = 0;
        if (ReadContentTypeCharset(contentType, codePage)) {
            decoder.SetCodePage(codePage);
            decoder.MarkCodePageKnown();
        }
        UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                                 UNICODESimpleURLFetcherProducer::kNoContentLength);
        SGMLMarkupTags tags;
        MarkupSchemeReader reader;
        LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", &store, nullptr);
        HTMLInserterChain chain(&producer, &tags, &generator, &store);
        consumer.SetSource(&chain);
        while (consumer.Pump()) {
        }
    }
    // Closing this end gives the reader its end of file; joining first would wait for ever.
    close(sockets[0]);
    reader.join();
    close(sockets[1]);
    return received;
}

TEST(SocketTerminalConsumerTest, JapanesePagesArriveAsShiftJis) {
    const std::string utf8 = "<html><body><p>日本語のページ</p></body></html>";
    const std::string sjis = *Iconv(utf8, "SHIFT_JIS", "UTF-8");
    const std::string euc = *Iconv(utf8, "EUC-JP", "UTF-8");
    const std::string jis = *Iconv(utf8, "ISO-2022-JP", "UTF-8");
    // Small odd pieces cut characters in two: with 5, the 15 ASCII bytes before the text fill
    // three reads, and the fourth ends after the first byte of the third kanji.
    EXPECT_EQ(ServePage(euc, "text/html; charset=euc-jp", 5), sjis);
    EXPECT_EQ(ServePage(jis, "text/html", 7), sjis);
    EXPECT_EQ(ServePage(sjis, "", 3), sjis);
}

// Whatever the page's length, a written token is released: the store and
// the serials in use stay small while the output is the whole page.
TEST(SocketTerminalConsumerTest, WrittenTokensAreReleased) {
    class Echo final : public InlineTranslator {
    public:
        std::u16string Translate(const std::u16string& text) override { return text; }
    };
    std::string page = "<html><head><title>T</title></head><body>";
    // A line is 75 bytes once k has four digits, so the loop ends with Part 4014, and the Part
    // 4000 looked for below lies near the end of the page.
    for (int k = 0; page.size() < 300000; ++k)
        page += "<h2>Part " + std::to_string(k) + "</h2><p>Some <b>words</b> and <a href=x>a link</a>.<!-- c -->\n";
    TokenIdGenerator generator;
    TokenTextStore store;
    StringBody body(page, 4096);
    PageTextDecoder decoder(&body, nullptr);
    UNICODESimpleURLFetcherProducer producer(&generator, &decoder, &store,
                                             UNICODESimpleURLFetcherProducer::kNoContentLength);
    SGMLMarkupTags tags;
    MarkupSchemeReader reader;
    LoadMarkupScheme(reader, tags, "builtin://HTMLMarkup", &store, nullptr);
    Echo translator;
    HTMLHandAChain chain(&producer, &tags, &generator, &store, &translator);
    std::string sent;
    std::size_t mostTexts = 0;
    std::uint32_t mostSerials = 0;
    {
        SocketTerminalConsumer consumer(std::make_unique<RecordingWriter>(sent), &chain, &store);
        consumer.SetCodePage(65001);
        while (consumer.Pump()) {
            mostTexts = std::max(mostTexts, store.Count());
            mostSerials = std::max(mostSerials, generator.SerialsInUse());
        }
    }
    // The page makes many thousands of tokens, so a peak below 200 shows that they are freed along
    // the way and not at the end.
    EXPECT_LT(mostTexts, 200u);
    EXPECT_LT(mostSerials, 200u);
    // The echo shows what is translated: headings and links get it added in a FONT after their own
    // text, while the paragraph's plain words pass unchanged.
    EXPECT_NE(std::string::npos, sent.find("<h2>Part 4000<FONT COLOR=\"#803030\"> Part 4000</FONT></h2>"));
    EXPECT_NE(std::string::npos, sent.find("<p>Some <b>words</b> and <a href=x>a link<FONT")) << sent.substr(0, 400);
}

}  // namespace
}  // namespace mv::page
