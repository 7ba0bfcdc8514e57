// Token numbering, token texts and the string pool behind them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/wide_string_pool.h"

namespace mv {
namespace {

// Serials count from 1 in a new generator, and a type wider than a byte must not leak into them:
// 0x1FF is masked to 0xFF, so the second token has serial 2 and not 3.
TEST(TokenIdGenerator, NumbersFromOneAndKeepsTheTypeByte) {
    TokenIdGenerator generator;
    Token first = generator.NewToken(tokentype::Word);
    Token second = generator.NewToken(0x1FF);  // only the low byte is a type
    EXPECT_EQ(TokenSerialOf(first), 1u);
    EXPECT_EQ(TokenTypeOf(first), tokentype::Word);
    EXPECT_EQ(TokenSerialOf(second), 2u);
    EXPECT_EQ(TokenTypeOf(second), 0xFFu);
}

// Starting one below the last serial leaves exactly one to hand out. The limit is checked before
// the counter moves, so a refused call changes nothing and the next one is refused too.
TEST(TokenIdGenerator, RefusesToReuseSerialsWhenTheyRunOut) {
    TokenIdGenerator generator(TokenIdGenerator::kLastSerial - 1);
    Token last = generator.NewToken(tokentype::Word);
    EXPECT_EQ(TokenSerialOf(last), TokenIdGenerator::kLastSerial);
    EXPECT_THROW(generator.NewToken(tokentype::Word), TokenSerialsExhausted);
    // Still refusing: a caller that swallowed the error gets no serial 0 or 1.
    EXPECT_THROW(generator.NewToken(tokentype::Space), TokenSerialsExhausted);
}

TEST(TokenIdGenerator, ReleasedSerialsAreUsedAgainOldestFirst) {
    TokenIdGenerator generator;
    const Token a = generator.NewToken(tokentype::Word);
    const Token b = generator.NewToken(tokentype::Word);
    const Token c = generator.NewToken(tokentype::Word);
    // Releasing b before a queues serials 2 and 1 in that order, and they must come back as 2,
    // then 1. Only when the queue is empty does the counter go on to 4.
    generator.Release(b);
    generator.Release(a);
    generator.Release(b);                             // twice: no effect
    generator.Release(Token{0x7777u << 8});           // never made: no effect
    // Three serials made, less two waiting for reuse, leaves one. Had the repeated or the foreign
    // release counted, this would be lower.
    EXPECT_EQ(1u, generator.SerialsInUse());
    EXPECT_EQ(TokenSerialOf(b), TokenSerialOf(generator.NewToken(tokentype::Space)));
    EXPECT_EQ(TokenSerialOf(a), TokenSerialOf(generator.NewToken(tokentype::Space)));
    EXPECT_EQ(TokenSerialOf(c) + 1, TokenSerialOf(generator.NewToken(tokentype::Space)));
    EXPECT_EQ(4u, generator.SerialsInUse());
}

TEST(TokenIdGenerator, MadeBeforeFollowsTheMakingNotTheSerial) {
    TokenIdGenerator generator;
    const Token a = generator.NewToken(tokentype::Word);
    const Token b = generator.NewToken(tokentype::Word);
    EXPECT_TRUE(generator.MadeBefore(a, b));
    EXPECT_FALSE(generator.MadeBefore(b, a));
    EXPECT_FALSE(generator.MadeBefore(a, a));
    generator.Release(a);
    // The first reuse makes the generator record the order of making: b keeps position 1, this
    // token gets 2 and the next one 3, although their serials are 2, 1 and 3.
    const Token again = generator.NewToken(tokentype::Word);  // a's serial, made last
    const Token fresh = generator.NewToken(tokentype::Word);
    ASSERT_EQ(TokenSerialOf(a), TokenSerialOf(again));
    EXPECT_TRUE(generator.MadeBefore(b, again));
    EXPECT_TRUE(generator.MadeBefore(again, fresh));
    EXPECT_FALSE(generator.MadeBefore(again, b));
    // A serial from elsewhere keeps its place by serial.
    EXPECT_TRUE(generator.MadeBefore(fresh, Token{0x7777u << 8}));
}

// Ten serials are left at the start, yet a thousand tokens can be made, because each is released
// before the next is asked for and the same serial goes round.
TEST(TokenIdGenerator, ReleasingKeepsALongRunNumbered) {
    // Far more tokens than 24 bits can number, never more than a few alive.
    TokenIdGenerator generator(TokenIdGenerator::kLastSerial - 10);
    for (int k = 0; k < 1000; ++k) generator.Release(generator.NewToken(tokentype::Word));
    EXPECT_EQ(0u, generator.SerialsInUse());
}

TEST(TokenTextStore, ReleasedTokensLoseTheirTexts) {
    TokenIdGenerator generator;
    TokenTextStore store;
    const Token kept = generator.NewToken(tokentype::Word);
    const Token gone = generator.NewToken(tokentype::Word);
    store.SetText(kept, u"kept");
    store.SetText(gone, u"gone");
    // The longer text goes to a heap buffer while the first stays in the entry. The token still
    // counts once, so one release brings the count to 1.
    store.SetText(gone, u"gone again");
    ReleaseToken(gone, generator, store);
    EXPECT_EQ(1u, store.Count());
    EXPECT_EQ(u"kept", store.TextOf(kept));
    const Token reused = generator.NewToken(tokentype::Space);
    EXPECT_EQ(TokenSerialOf(gone), TokenSerialOf(reused));
    const char16_t* text = nullptr;
    EXPECT_FALSE(store.GetText(reused, &text)) << "a new token starts without the old text";
}

TEST(TokenTextStore, TextFollowsTheSerialNotTheType) {
    TokenIdGenerator generator;
    TokenTextStore store;
    Token dash = generator.NewToken(tokentype::Dash);
    store.SetText(dash, u"-");
    Token retyped = RetypeToken(dash, tokentype::Word);
    EXPECT_EQ(store.TextOf(retyped), u"-");

    Token bare = generator.NewToken(tokentype::Space);
    const char16_t* text = u"x";
    EXPECT_FALSE(store.GetText(bare, &text));
    EXPECT_EQ(text, nullptr);
    bool equal = true;
    // A missing text is not an empty one: the call reports that there is no text rather than a
    // match with the empty string.
    EXPECT_FALSE(store.TextEquals(bare, u"", &equal));
}

TEST(TokenTextStore, ReplacedTextStaysReadableAndNulEndsTheText) {
    TokenIdGenerator generator;
    TokenTextStore store;
    Token token = generator.NewToken(tokentype::Word);
    store.SetText(token, u"first");
    const char16_t* old = nullptr;
    ASSERT_TRUE(store.GetText(token, &old));
    // Five characters with a NUL after the second: the recorded length is 2, so the text equals
    // "ab". As a replacement it goes to a new buffer although it is short, which keeps the pointer
    // read earlier valid.
    store.SetText(token, std::u16string(u"ab\0cd", 5));
    EXPECT_EQ(std::u16string_view(old), u"first");

    std::size_t length = 0;
    const char16_t* now = nullptr;
    ASSERT_TRUE(store.GetTextAndLength(token, &now, &length));
    EXPECT_EQ(length, 2u);
    bool equal = false;
    EXPECT_TRUE(store.TextEquals(token, u"ab", &equal));
    EXPECT_TRUE(equal);
}

// Texts read out stay where they are while many more tokens, far apart in
// number, get short and long texts and others are released.
TEST(TokenTextStore, TextsReadOutStayValidWhileTheStoreGrows) {
    // Serials start at 1001, so the 3000 tokens begin in the middle of a block of 256 and spread
    // over 13 blocks.
    TokenIdGenerator generator(1000);
    TokenTextStore store;
    std::vector<std::pair<Token, std::u16string>> tokens;
    std::vector<const char16_t*> read;
    for (int k = 0; k < 3000; ++k) {
        const Token token = generator.NewToken(tokentype::Word);
        // Lengths run from 1 to 12, on both sides of the 7 characters that fit in an entry, so
        // both kinds of storage are read back.
        std::u16string text(static_cast<std::size_t>(1 + k % 12), static_cast<char16_t>(u'a' + k % 26));
        store.SetText(token, text);
        const char16_t* stored = nullptr;
        ASSERT_TRUE(store.GetText(token, &stored));
        tokens.emplace_back(token, std::move(text));
        read.push_back(stored);
        if (k % 3 == 2) store.SetText(tokens[static_cast<std::size_t>(k - 1)].first, u"replaced by a longer text");
    }
    // This serial falls in block 65535, so the table of blocks has to grow a long way. Its
    // pointers move, the blocks themselves do not.
    const Token far = Token{0xFFFFF0u << 8};
    store.SetText(far, u"far");
    for (std::size_t k = 0; k < tokens.size(); k += 4) store.Release(tokens[k].first);
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (k % 4 != 0) {
            EXPECT_EQ(std::u16string_view(read[k]), tokens[k].second) << k;
        }
    }
    EXPECT_EQ(store.Count(), 3000u - 750u + 1u);
    EXPECT_EQ(store.TextOf(far), u"far");
    EXPECT_EQ(store.TextOf(tokens[0].first), u"");
    EXPECT_EQ(store.TextOf(tokens[1].first), u"replaced by a longer text");

    // Emptied blocks go and come back clear.
    for (const auto& [token, text] : tokens) store.Release(token);
    EXPECT_EQ(store.Count(), 1u);
    // The 13 blocks emptied above were kept as spares, being fewer than the limit of 16, and serve
    // again here. An entry not yet set must read as empty even though its block held texts before.
    for (std::size_t k = 0; k < tokens.size(); k += 7) {
        EXPECT_EQ(store.TextOf(tokens[k].first), u"");
        store.SetText(tokens[k].first, u"again");
    }
    EXPECT_EQ(store.TextOf(tokens[7].first), u"again");
    EXPECT_EQ(store.TextOf(tokens[8].first), u"");
    // Every seventh of 3000 tokens, rounded up, is 429, and the far one makes 430.
    EXPECT_EQ(store.Count(), 1u + (tokens.size() + 6) / 7);
}

struct PoolCase {
    const char* name;
    std::vector<std::size_t> requests;
    std::vector<std::size_t> blocks;       // block sizes after all requests
    std::vector<std::size_t> freeCounts;   // free chunks after all requests
};

class WideStringPoolRules : public ::testing::TestWithParam<PoolCase> {};

TEST_P(WideStringPoolRules, BlocksAndChunks) {
    WideStringPool pool;
    std::vector<char16_t*> handed;
    for (std::size_t request : GetParam().requests) {
        handed.push_back(pool.Allocate(request));
    }
    EXPECT_EQ(pool.BlockSizes(), GetParam().blocks);
    std::vector<std::size_t> counts;
    for (const auto& chunk : pool.FreeChunks()) {
        counts.push_back(chunk.count);
    }
    EXPECT_EQ(counts, GetParam().freeCounts);
}

// The rows pin the limits. A request that leaves three free shares a block of 16384, while one
// that would leave two gets a block of its own size. In the same way a chunk of 384 goes out whole
// for 382 but is split for 381. In the last row 50 comes out of the first block's 84, which leaves
// 34.
INSTANTIATE_TEST_SUITE_P(
    Pool, WideStringPoolRules,
    ::testing::Values(
        PoolCase{"SmallRequestCarvesAStandardBlock", {10}, {16384}, {16374}},
        PoolCase{"LargestRequestThatStillSharesABlock", {16381}, {16384}, {3}},
        PoolCase{"LargerRequestGetsABlockOfItsOwnSize", {16382}, {16382}, {}},
        PoolCase{"BigTextThenSmallOneTakesANewBlock", {20001, 11}, {20001, 16384}, {16373}},
        PoolCase{"ChunkWithTwoToSpareIsHandedOutWhole", {16000, 382}, {16384}, {}},
        PoolCase{"ChunkWithThreeToSpareIsSplit", {16000, 381}, {16384}, {3}},
        PoolCase{"FirstFittingChunkIsUsed", {16300, 16300, 50}, {16384, 16384}, {34, 84}}),
    [](const auto& info) { return std::string(info.param.name); });

// The requests for 16000, 300 and 84 add up to exactly 16384, one standard block, so each range
// must start where the one before it ends.
TEST(WideStringPool, HandedOutRangesDoNotOverlap) {
    WideStringPool pool;
    char16_t* a = pool.Allocate(16000);
    char16_t* b = pool.Allocate(300);
    EXPECT_EQ(b, a + 16000);
    char16_t* c = pool.Allocate(84);  // 84 left: fits exactly
    EXPECT_EQ(c, b + 300);
    pool.FreeAll();
    EXPECT_TRUE(pool.BlockSizes().empty());
    EXPECT_TRUE(pool.FreeChunks().empty());
}

}  // namespace
}  // namespace mv
