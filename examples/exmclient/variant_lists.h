#pragma once
// The lists that the example engine hands out in VARIANT arrays, and the
// narrow form of its texts.

#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace mv::examples {

// The strings of a one-dimensional array of BSTRs or of VARIANTs (by their
// string member). Throws E_INVALIDARG for anything but a one-dimensional
// array and DISP_E_BADVARTYPE for other element types.
std::vector<std::u16string> VariantToWideStrings(const VARIANT& value);
// The same for VT_I4 elements, or VARIANTs by their long member.
std::vector<LONG> VariantToLongs(const VARIANT& value);

// Code page 932, else the ANSI code page when the text has no 932 form.
std::string WideToCodePage932(std::u16string_view text);

}  // namespace mv::examples
