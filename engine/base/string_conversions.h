#pragma once
// Conversions between the engine's narrow text (code page 932, with the ANSI
// code page as the fall-back) and UTF-16, BSTRs and string arrays.

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win32/types.h"

namespace mv {

// Code page 932, or the ANSI code page when the 932 conversion fails; an
// empty string for null.
std::string WideToNarrowString(const char16_t* text);
std::string WideToMultiByteString(const char16_t* text);
std::string WideStringToAnsi(const std::u16string& text);

// From code page 932, or from the ANSI code page when that fails.
std::u16string MultiByteToWideString(const char* text);
std::u16string ToWideString(const char* text);
// A new BSTR, converted as MultiByteToWideString; the caller frees it.
BSTR MultiByteToBSTR(const char* text);

// With the given code page. Running out of memory is thrown as the HRESULT
// E_OUTOFMEMORY.
// 0 is the ANSI code page.
std::u16string NarrowToWideString(const std::string& text, UINT codePage);
// With the ANSI code page (configured dictionary names).
std::u16string NarrowStringToWideString(const std::string& text);

// The texts of a one-dimensional array of BSTRs or of VARIANTs holding BSTRs,
// from its lower to its upper bound (each up to its first NUL). Anything but
// an array throws the HRESULT E_INVALIDARG; other element types throw
// DISP_E_BADVARTYPE.
std::vector<std::u16string> SafeArrayToWideStrings(const VARIANT& value);
// A VT_ARRAY | VT_BSTR vector holding the texts, lower bound 0; out is
// untouched on failure.
HRESULT WideStringsToSafeArray(const std::vector<std::u16string>& texts, VARIANT* out);

}  // namespace mv
