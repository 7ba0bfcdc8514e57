#pragma once
// Literal text in braces inside romaji ("{食}beru") and the engine's "zxj"
// pseudo-words, which stand for special tokens and produce no text.

#include <string_view>

namespace mv {

// After leading ASCII white space the text begins with "zxj".
bool IsZxjWord(std::string_view text);

// Begins with "{", holds a "}", the character after "{" is an ASCII letter,
// digit or punctuation mark other than "}", and no zxj word follows the brace.
bool IsBraceLiteral(std::string_view text);

// At least 3 bytes, ends with "}" after an ASCII letter, digit or punctuation
// mark, and that "}" closes a brace group that is not a zxj word.
bool EndsWithBraceLiteral(std::string_view text);

}  // namespace mv
