#include "engine/translator/sentence_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mv {
namespace {

// The sentence as tokens: words and punctuation (counted as words, as the translator
// counts them), a blank between words; a piece keeps the blanks that end it.
struct Tokens {
    std::vector<std::u16string> texts;
    std::vector<PieceToken> view;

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

    // The pieces as text joined by "|", each followed by its separator in brackets.
    std::u16string Cut(std::size_t maxWords) const {
        std::u16string out;
        for (const SentencePiece& piece : CutIntoPieces(view, maxWords)) {
            if (!out.empty()) out += u"|";
            for (std::size_t i = piece.begin; i < piece.end; ++i) out += texts[i];
            if (!piece.separator.empty()) out += u"[" + std::u16string(piece.separator) + u"]";
        }
        return out;
    }
};

TEST(SentencePieces, CutAtTheStrongestBoundaryFirst) {
    struct Case {
        const char16_t* sentence;
        std::size_t maxWords;
        const char16_t* pieces;
    };
    const Case cases[] = {
        // Short enough: one piece.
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
        EXPECT_EQ(std::u16string(c.pieces), Tokens(c.sentence).Cut(c.maxWords));
    }
}

TEST(SentencePieces, SemicolonsBetweenClausesEndPiecesWhateverTheLength) {
    struct Case {
        const char16_t* sentence;
        const char16_t* pieces;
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
        for (const SentencePiece& piece : CutAtSemicolons(tokens.view)) {
            if (!out.empty()) out += u"|";
            for (std::size_t i = piece.begin; i < piece.end; ++i) out += tokens.texts[i];
            if (!piece.separator.empty()) out += u"[" + std::u16string(piece.separator) + u"]";
        }
        EXPECT_EQ(std::u16string(c.pieces), out);
    }
}

TEST(SentencePieces, EveryTokenInOnePieceInOrderAndNoPieceTooLong) {
    std::u16string sentence;
    for (int k = 0; k < 60; ++k) sentence += u"the workers repaired the road behind the school , and ";
    sentence += u"they went home";
    const Tokens tokens(sentence);
    const std::vector<SentencePiece> pieces = CutIntoPieces(tokens.view, 40);
    std::size_t next = 0;
    for (const SentencePiece& piece : pieces) {
        EXPECT_EQ(next, piece.begin);
        std::size_t words = 0;
        for (std::size_t i = piece.begin; i < piece.end; ++i) words += tokens.view[i].counted ? 1 : 0;
        EXPECT_LE(words, 40u);
        EXPECT_GT(words, 0u);
        next = piece.end;
        // The separator the piece left out is the next token but blanks.
        if (!piece.separator.empty()) {
            EXPECT_EQ(piece.separator, tokens.view[next].text);
            ++next;
            while (next < tokens.view.size() && tokens.view[next].blank) ++next;
        }
    }
    EXPECT_EQ(tokens.view.size(), next);
    EXPECT_GE(pieces.size(), 60u * 11 / 40);
}

}  // namespace
}  // namespace mv
