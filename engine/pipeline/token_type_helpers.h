#pragma once
// Small classifications of tokens and words shared by the stages.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/pipeline/token.h"

namespace mv {

class TokenTextStore;

// Separators, punctuation, numbers, words, quotes, colon, minus and plus.
bool IsTextTokenType(std::uint32_t type);
bool IsPunctuationToken(Token token, const TokenTextStore& store);
// Newline, Space, Tab, or a Word made only of white space.
bool IsBlankToken(Token token, const TokenTextStore& store);

bool IsPOSTagType(std::uint32_t type);
bool IsPOSStartTagType(std::uint32_t type);
bool IsPOSEndTagType(std::uint32_t type);
// 0x0082 for anything that is not a part-of-speech tag.
std::uint16_t POSCodeOfTagType(std::uint32_t type);

bool IsDayOrMonthName(std::string_view narrow);
bool IsAllUpperCaseAscii(std::string_view narrow);

}  // namespace mv
