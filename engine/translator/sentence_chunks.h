#pragma once
// Chunks of a sentence too long to analyse whole: cut at its clause and
// phrase boundaries into chunks of a bounded number of words, so that each
// chunk is analysed on its own and the time a sentence takes grows with its
// length only.

#include <cstddef>
#include <string_view>
#include <vector>

namespace mv {

// One token of the sentence as the cutting sees it.
struct ChunkToken {
    std::u16string_view text;
    bool counted = false;  // a word the sentence's word count counts
    bool blank = false;
};

// A chunk [begin, end) of token indices; `separator` is the punctuation
// (",", ";" or ":") that ended it in the English, or empty: the chunk's
// tokens stop before it.
struct SentenceChunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::u16string_view separator;
};

// Cuts the tokens into chunks of at most `maxWords` counted words each (a
// chunk of one word may not be cut further), at the strongest boundary
// there is: after a semicolon or colon, at a comma before a clause word
// ("and", "but", "which" ...), at a comma, before a clause word, before a
// preposition, else between any two words. Chunks cover every token, in order.
std::vector<SentenceChunk> CutIntoChunks(const std::vector<ChunkToken>& tokens, std::size_t maxWords);

// Cuts after every semicolon that has words on both sides: the clauses it
// joins read as sentences of their own. One chunk when there is none.
std::vector<SentenceChunk> CutAtSemicolons(const std::vector<ChunkToken>& tokens);

}  // namespace mv
