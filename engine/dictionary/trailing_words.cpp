/*
 * Turns the grammar codes into a count of words, then moves a cut position back one space for each
 * of them and copies what lies before it.
 */
#include "engine/dictionary/trailing_words.h"

namespace mv {

std::string DropTrailingWords(std::string_view text, int grossPOS, int adjectiveSubtype, int verbSubtype) {
    int words = 0;
    if (grossPOS == 1 && adjectiveSubtype == 2) words = 1;
    if (grossPOS == 4) {
        if (verbSubtype == 2 || verbSubtype == 3 || verbSubtype == 6) words = 1;
        if (verbSubtype == 4 || verbSubtype == 8) words = 2;
    }
    std::size_t cut = text.size();
    for (; words > 0; --words) {
        if (cut == 0) return std::string(text);
        const std::size_t space = text.rfind(' ', cut - 1);
        // With two words to drop from "put up", the first cut lands at 3 and the second finds no
        // space, so "put up" comes back whole.
        if (space == std::string_view::npos) return std::string(text);
        cut = space;
    }
    return std::string(text.substr(0, cut));
}

}  // namespace mv
