#pragma once
// Classifies a whole buffer as 7-bit JIS, EUC-JP, Shift_JIS, plain ASCII
// or "EUC-JP or Shift_JIS". A 0xFF byte ends the scan like the end of the
// buffer; nothing past the buffer is read.

#include <cstddef>

#include "webproxy/page/japanese_code_type.h"

namespace mv::page {

// Never Undecided.
JapaneseCodeType SniffJapaneseCodeType(const void* bytes, std::size_t length);

}  // namespace mv::page
