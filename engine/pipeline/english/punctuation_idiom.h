#pragma once
// Idioms in which a punctuation mark does not end a sentence ("e.g.",
// "Yahoo!"): a narrow pattern and the offset of the mark inside it.

#include <cstddef>
#include <string>
#include <vector>

namespace mv {

struct PunctuationIdiom {
    std::string pattern;  // code page 932
    std::size_t markOffset = 0;
};

using PunctuationIdiomList = std::vector<PunctuationIdiom>;

// The kind of mark a text begins with: 0 ".", 1 "?", 2 "!", 3 hyphens,
// dashes and bullets, 4 double quotes, 5 single quotes and apostrophes,
// 6 ")", 7 "]"; -1 for anything else.
int PunctuationMarkKind(char16_t first);

}  // namespace mv
