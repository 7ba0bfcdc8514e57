#pragma once
// The touch record another program hands to the touch window: the text
// around the pointer, the pointer's character index in it and two look-up
// keys, in code page 932:
//   position 0x01 key-1 0x02 key-2 0x03 context

#include <string>
#include <string_view>

namespace mv::touch {

struct TouchRecord {
    std::string position;  // decimal character index into context
    std::string key1;
    std::string key2;
    std::string context;
};

TouchRecord ParseTouchRecord(std::string_view record);

// The position field read as the C run-time reads a decimal number: leading
// white space and a sign allowed, no digits give 0; values beyond a 32-bit
// int are clamped.
long PositionValue(const std::string& position);

}  // namespace mv::touch
