#pragma once
// Lists of texts carried in a VARIANT as a one-dimensional SAFEARRAY, the way
// Automation clients and servers exchange them.

#include <string>
#include <vector>

#include "platform/com/variant.h"

namespace mv {

// The texts of a one-dimensional array of BSTRs or of VARIANTs holding BSTRs
// (a null BSTR, or a VARIANT holding no BSTR, gives an empty text). Throws
// E_INVALIDARG for anything but a one-dimensional array, DISP_E_BADVARTYPE
// for other element types, and the HRESULT of a failing array call.
std::vector<std::u16string> SafeArrayToStringVector(const VARIANT& value);

// Clears `out` and gives it a one-dimensional array of VARIANTs, lower bound
// 0, each a BSTR of one text (an empty list gives an empty array). Throws
// E_OUTOFMEMORY when the array cannot be made.
void StringsToVariantArray(const std::vector<std::u16string>& texts, VARIANT* out);

}  // namespace mv
