/*
 * Splits an over-long sentence into spans of token indices by repeated halving. CutIntoChunks
 * gives its tokens to a Cutter, which builds running word counts, then cuts each span at its best
 * boundary and treats both sides the same way until they fit. Add records the finished spans from
 * left to right and takes a closing separator off each. CutAtSemicolons works apart from this, in
 * one forward pass with no limit on length.
 */
#include "engine/translator/sentence_chunks.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace mv {

namespace {

// Words that open a clause: coordinating and subordinating conjunctions and
// relative words.
constexpr std::array<std::u16string_view, 24> kClauseWords = {
    u"and",   u"but",    u"so",     u"or",    u"yet",    u"while", u"because", u"although",
    u"though", u"which", u"who",    u"whose", u"where",  u"when",  u"if",      u"since",
    u"as",    u"after",  u"before", u"until", u"unless", u"whereas", u"whether", u"that"};

// Prepositions that open a phrase of their own ("of" binds to its noun).
constexpr std::array<std::u16string_view, 26> kPrepositions = {
    u"in",      u"on",      u"at",      u"for",     u"with",    u"from",   u"by",     u"to",    u"into",
    u"during",  u"through", u"without", u"within",  u"against", u"between", u"including", u"near", u"behind",
    u"under",   u"over",    u"about",   u"across",  u"along",   u"around", u"inside", u"outside"};

// Folds A to Z only; other characters stay as they are, which is enough for the English word lists
// above.
std::u16string Lower(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

template <std::size_t N>
bool IsOneOf(std::u16string_view text, const std::array<std::u16string_view, N>& list) {
    const std::u16string lower = Lower(text);
    return std::find(list.begin(), list.end(), std::u16string_view(lower)) != list.end();
}

bool IsSeparator(std::u16string_view text) { return text == u"," || text == u";" || text == u":"; }

class Cutter {
public:
    // A limit of 0 is raised to 1. The counts are running totals with one entry more than there
    // are tokens: counted flags 1, 0, 1 give 0, 1, 1, 2, so Words(1, 3) is 2 - 1 = 1 without a
    // scan.
    Cutter(const std::vector<ChunkToken>& tokens, std::size_t maxWords)
        : tokens_(tokens), maxWords_(std::max<std::size_t>(maxWords, 1)) {
        wordsBefore_.assign(tokens.size() + 1, 0);
        for (std::size_t i = 0; i < tokens.size(); ++i)
            wordsBefore_[i + 1] = wordsBefore_[i] + (tokens[i].counted ? 1 : 0);
    }

    // Moves the result out, so a Cutter serves for one run.
    std::vector<SentenceChunk> Run() {
        Cut(0, tokens_.size());
        return std::move(chunks_);
    }

private:
    std::size_t Words(std::size_t begin, std::size_t end) const { return wordsBefore_[end] - wordsBefore_[begin]; }

    // The last non-blank token before `at` in [begin, at), or `at`.
    std::size_t PreviousText(std::size_t begin, std::size_t at) const {
        for (std::size_t i = at; i-- > begin;)
            if (!tokens_[i].blank) return i;
        return at;
    }

    // How strong a boundary before token `at` is (0 none: `at` opens no word).
    int Strength(std::size_t begin, std::size_t at) const {
        const ChunkToken& token = tokens_[at];
        // A cut falls only in front of a counted word, so blanks and punctuation before it stay
        // with the left side.
        if (token.blank || !token.counted || IsSeparator(token.text)) return 0;
        const std::size_t previous = PreviousText(begin, at);
        const std::u16string_view before = previous < at ? tokens_[previous].text : std::u16string_view();
        if (before == u";" || before == u":") return 6;
        const bool clauseWord = IsOneOf(token.text, kClauseWords);
        if (before == u"," && clauseWord) return 5;
        if (before == u",") return 4;
        if (clauseWord) return 3;
        if (IsOneOf(token.text, kPrepositions)) return 2;
        return 1;
    }

    // Both sides of a cut hold at least one counted word, so the recursion ends; the left side
    // goes first, which keeps the chunks in sentence order.
    void Cut(std::size_t begin, std::size_t end) {
        const std::size_t words = Words(begin, end);
        if (words <= maxWords_ || words <= 1) {
            Add(begin, end);
            return;
        }
        // The strongest boundary, nearest the middle; chunks of a few words
        // only when nothing else cuts the span.
        const std::size_t floor = std::min<std::size_t>(4, words / 4);
        std::size_t best = end;
        int bestStrength = 0;
        std::size_t bestDistance = 0;
        for (std::size_t at = begin + 1; at < end; ++at) {
            int strength = Strength(begin, at);
            if (strength == 0) continue;
            const std::size_t before = Words(begin, at), after = Words(at, end);
            if (before == 0 || after == 0) continue;
            if (before < floor || after < floor) strength = 1;
            const std::size_t distance =
                before > words / 2 ? before - words / 2 : words / 2 - before;
            // Strength decides before distance. In 10 words, a comma before "and" after word 4
            // (strength 5) beats a bare comma after word 5 (strength 4), though the latter is
            // exactly in the middle. On a full tie the earlier boundary stays.
            if (strength > bestStrength || (strength == bestStrength && distance < bestDistance)) {
                best = at;
                bestStrength = strength;
                bestDistance = distance;
            }
        }
        // No usable boundary: the span goes out whole, even if it is over the limit.
        if (best == end) {
            Add(begin, end);
            return;
        }
        Cut(begin, best);
        Cut(best, end);
    }

    void Add(std::size_t begin, std::size_t end) {
        SentenceChunk chunk{begin, end, {}};
        // The punctuation that closed the chunk is the joint's, not the chunk's.
        const std::size_t last = PreviousText(begin, end);
        // A chunk that is nothing but a separator keeps it. Otherwise the separator and the blanks
        // after it fall between this chunk's end and the next one's begin. The separator is a view
        // of the token's text, so that text must outlive the chunk.
        if (last < end && last > begin && IsSeparator(tokens_[last].text)) {
            chunk.separator = tokens_[last].text;
            chunk.end = last;
        }
        chunks_.push_back(chunk);
    }

    const std::vector<ChunkToken>& tokens_;
    std::size_t maxWords_;
    std::vector<std::size_t> wordsBefore_;
    std::vector<SentenceChunk> chunks_;
};

}  // namespace

std::vector<SentenceChunk> CutIntoChunks(const std::vector<ChunkToken>& tokens, std::size_t maxWords) {
    return Cutter(tokens, maxWords).Run();
}

// A semicolon with no words before it in its clause, or none after it, stays inside a chunk: "a ;
// ; b" gives "a" and "; b". Empty input gives one empty chunk.
std::vector<SentenceChunk> CutAtSemicolons(const std::vector<ChunkToken>& tokens) {
    std::vector<SentenceChunk> chunks;
    std::size_t begin = 0;
    bool words = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].text == u";" && words) {
            const bool more = std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens.end(),
                                          [](const ChunkToken& token) { return token.counted && !IsSeparator(token.text); });
            if (more) {
                chunks.push_back({begin, i, tokens[i].text});
                begin = i + 1;
                words = false;
                continue;
            }
        }
        if (tokens[i].counted && !IsSeparator(tokens[i].text)) words = true;
    }
    chunks.push_back({begin, tokens.size(), {}});
    return chunks;
}

}  // namespace mv
