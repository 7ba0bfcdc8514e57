#pragma once
// Pieces of a sentence too long to analyse whole: cut at its clause and
// phrase boundaries into pieces of a bounded number of words, so that each
// piece is analysed on its own and the time a sentence takes grows with its
// length only.

#include <cstddef>
#include <string_view>
#include <vector>

namespace mv {

// One token of the sentence as the cutting sees it.
struct PieceToken {
    std::u16string_view text;
    bool counted = false;  // a word the sentence's word count counts
    bool blank = false;
};

// A piece [begin, end) of token indices; `separator` is the punctuation
// (",", ";" or ":") that ended it in the English, or empty: the piece's
// tokens stop before it.
struct SentencePiece {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::u16string_view separator;
};

// Cuts the tokens into pieces of at most `maxWords` counted words each (a
// piece of one word may not be cut further), at the strongest boundary
// there is: after a semicolon or colon, at a comma before a clause word
// ("and", "but", "which" ...), at a comma, before a clause word, before a
// preposition, else between any two words. Pieces cover every token, in order.
std::vector<SentencePiece> CutIntoPieces(const std::vector<PieceToken>& tokens, std::size_t maxWords);

// Cuts after every semicolon that has words on both sides: the clauses it
// joins read as sentences of their own. One piece when there is none.
std::vector<SentencePiece> CutAtSemicolons(const std::vector<PieceToken>& tokens);

}  // namespace mv
