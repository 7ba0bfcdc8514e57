// The character sources of the scanning facets: one token per character,
// line breaks converted across chunk borders, and the resettable buffer.

#include "engine/pipeline/client/my_stream_src.h"

#include <gtest/gtest.h>

#include "engine/pipeline/client/tests/client_doubles.h"
#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"

namespace mv::testing {
namespace {

// Every character the source hands out, "|" for each EOF, up to the
// second EOF.
std::u16string Drain(Producer& source, const TokenTextStore& store) {
    std::u16string seen;
    int ends = 0;
    while (ends < 2) {
        const Token token = source.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            seen += u"|";
            ++ends;
            continue;
        }
        EXPECT_EQ(tokentype::Word, TokenTypeOf(token));
        EXPECT_EQ(1u, store.TextOf(token).size());
        seen += store.TextOf(token);
    }
    return seen;
}

template <class Source>
std::u16string Read(std::vector<std::u16string> chunks) {
    ComPtr<ChunkSource> client = MakeComObject<ChunkSource>(std::move(chunks));
    TokenIdGenerator generator;
    TokenTextStore store;
    Source source(client.Get(), &generator, &store);
    return Drain(source, store);
}

TEST(MyStreamSrcTest, LineBreaksAsSentOrConverted) {
    struct Case {
        std::vector<std::u16string> chunks;
        std::u16string plain;
        std::u16string converted;
    };
    const Case cases[] = {
        // A pair split across two chunks is one line break.
        {{u"A\r", u"\nB"}, u"A\r\nB||", u"A\nB||"},
        // Even when the second chunk holds only its LF.
        {{u"A\r", u"\n", u"B"}, u"A\r\nB||", u"A\nB||"},
        {{u"x\r"}, u"x\r||", u"x\n||"},
        {{u"a\r\n\r\nb\rc\n"}, u"a\r\n\r\nb\rc\n||", u"a\n\nb\nc\n||"},
        {{}, u"||", u"||"},
        // NUL reads as an end and is passed over.
        {{std::u16string(u"a\0b", 3)}, u"a|b|", u"a|b|"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, Read<MyStreamSrc>(c.chunks));
        EXPECT_EQ(c.converted, Read<MyStreamSrcWithNativeToNL>(c.chunks));
        EXPECT_EQ(c.converted, Read<ResettableStreamSrcWithNativeToNL>(c.chunks));
    }
}

TEST(MyStreamSrcTest, ResettableSourceKeepsWhatItReadAndStepsBack) {
    ComPtr<ChunkSource> client = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"ab\r", u"\ncd"});
    TokenIdGenerator generator;
    TokenTextStore store;
    ResettableStreamSrcWithNativeToNL source(client.Get(), &generator, &store);
    EXPECT_EQ(u"ab\ncd||", Drain(source, store));
    EXPECT_EQ(u"ab\ncd", source.Buffer());

    source.SetReadPosition(1);
    EXPECT_EQ(u"b", store.TextOf(source.NextToken()));
    source.DropFront(2);
    EXPECT_EQ(0u, source.ReadPosition());
    EXPECT_EQ(u"\ncd", source.Buffer());
    EXPECT_EQ(u"\n", store.TextOf(source.NextToken()));
    source.SetReadPosition(99);
    EXPECT_EQ(3u, source.ReadPosition());
}

TEST(MyStreamSrcTest, NullSourceAndFailingReadsThrow) {
    TokenIdGenerator generator;
    TokenTextStore store;
    EXPECT_THROW(MyStreamSrc(nullptr, &generator, &store), HRESULT);

    ComPtr<ChunkSource> client = MakeComObject<ChunkSource>(std::vector<std::u16string>{u"a"});
    client->failWith = E_ACCESSDENIED;
    MyStreamSrcWithNativeToNL source(client.Get(), &generator, &store);
    try {
        source.NextToken();
        FAIL() << "no throw";
    } catch (HRESULT result) {
        EXPECT_EQ(E_ACCESSDENIED, result);
    }
}

}  // namespace
}  // namespace mv::testing
