#include "engine/translator/sentence_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

// The sentence as tokens: words and punctuation (counted as words, as the translator
// counts them), a blank between words; a chunk keeps the blanks that end it.
struct Tokens {
    std::vector<std::u16string> texts;
    std::vector<ChunkToken> view;

    explicit Tokens(const std::u16string& sentence) {
        std::u16string word;
        const auto flush = [&] {
            if (!word.empty()) texts.push_back(word);
            word.clear();
        };
        for (char16_t c : sentence) {
            if (c == u' ') {
                flush();
                texts.push_back(u" ");
            } else if (c == u',' || c == u';' || c == u':') {
                flush();
                texts.push_back(std::u16string(1, c));
            } else {
                word += c;
            }
        }
        flush();
        for (const std::u16string& text : texts) view.push_back({text, text != u" ", text == u" "});
    }

    // The chunks as text joined by "|", each followed by its separator in brackets.
    std::u16string Cut(std::size_t maxWords) const {
        std::u16string out;
        for (const SentenceChunk& chunk : CutIntoChunks(view, maxWords)) {
            if (!out.empty()) out += u"|";
            for (std::size_t i = chunk.begin; i < chunk.end; ++i) out += texts[i];
            if (!chunk.separator.empty()) out += u"[" + std::u16string(chunk.separator) + u"]";
        }
        return out;
    }
};

TEST(SentenceChunks, CutAtTheStrongestBoundaryFirst) {
    struct Case {
        const char16_t* sentence;
        std::size_t maxWords;
        const char16_t* chunks;
    };
    const Case cases[] = {
        // Short enough: one chunk.
        {u"the dog ran home", 4, u"the dog ran home"},
        // A semicolon before a comma, a comma before a clause word before a bare comma.
        {u"we left early , the bus was late ; it rained all day", 9,
         u"we left early , the bus was late [;]|it rained all day"},
        {u"the old man , who lived here , sold it and left the town quickly", 10,
         u"the old man [,]|who lived here [,]|sold it and left the town quickly"},
        // No punctuation: before a clause word, then before a preposition.
        {u"she opened the door and the cat ran into the garden", 8,
         u"she opened the door |and the cat ran into the garden"},
        {u"he parked the car near the gate of the school", 6, u"he parked the car |near the gate of the school"},
        // Nothing but words: the middle, then halves again.
        {u"aa bb cc dd ee ff gg hh", 2, u"aa bb |cc dd |ee ff |gg hh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWords);
        EXPECT_EQ(std::u16string(c.chunks), Tokens(c.sentence).Cut(c.maxWords));
    }
}

TEST(SentenceChunks, SemicolonsBetweenClausesEndChunksWhateverTheLength) {
    struct Case {
        const char16_t* sentence;
        const char16_t* chunks;
    };
    const Case cases[] = {
        {u"the shop was closed ; we went home", u"the shop was closed [;]| we went home"},
        {u"one ; two ; three", u"one [;]| two [;]| three"},
        // No words on one side: nothing to cut.
        {u"; we went home", u"; we went home"},
        {u"we went home ;", u"we went home ;"},
        {u"we went home", u"we went home"},
    };
    for (const Case& c : cases) {
        const Tokens tokens(c.sentence);
        std::u16string out;
        for (const SentenceChunk& chunk : CutAtSemicolons(tokens.view)) {
            if (!out.empty()) out += u"|";
            for (std::size_t i = chunk.begin; i < chunk.end; ++i) out += tokens.texts[i];
            if (!chunk.separator.empty()) out += u"[" + std::u16string(chunk.separator) + u"]";
        }
        EXPECT_EQ(std::u16string(c.chunks), out);
    }
}

TEST(SentenceChunks, EveryTokenInOneChunkInOrderAndNoChunkTooLong) {
    std::u16string sentence;
    for (int k = 0; k < 60; ++k) sentence += u"the workers repaired the road behind the school , and ";
    sentence += u"they went home";
    const Tokens tokens(sentence);
    const std::vector<SentenceChunk> chunks = CutIntoChunks(tokens.view, 40);
    std::size_t next = 0;
    for (const SentenceChunk& chunk : chunks) {
        EXPECT_EQ(next, chunk.begin);
        std::size_t words = 0;
        for (std::size_t i = chunk.begin; i < chunk.end; ++i) words += tokens.view[i].counted ? 1 : 0;
        EXPECT_LE(words, 40u);
        EXPECT_GT(words, 0u);
        next = chunk.end;
        // The separator the chunk left out is the next token but blanks.
        if (!chunk.separator.empty()) {
            EXPECT_EQ(chunk.separator, tokens.view[next].text);
            ++next;
            while (next < tokens.view.size() && tokens.view[next].blank) ++next;
        }
    }
    EXPECT_EQ(tokens.view.size(), next);
    EXPECT_GE(chunks.size(), 60u * 11 / 40);
}

}  // namespace
}  // namespace mv
