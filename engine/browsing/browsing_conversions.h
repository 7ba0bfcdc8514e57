#pragma once
// Small conversions the browsing objects share: texts and name lists to and
// from their COM forms, the "Automatic" pattern and semantic atom lists.
// Failures are thrown as HRESULTs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv {

// A VARIANT of VT_ARRAY | VT_BSTR over a new one-dimensional array (lower
// bound 0) of the texts; E_OUTOFMEMORY when it cannot be made.
Variant WideStringsToBSTRArrayVariant(const std::vector<std::u16string>& texts);

// Out-parameter helpers of the COM methods: E_POINTER for a null out
// pointer, E_OUTOFMEMORY when the value cannot be made.
HRESULT ReturnText(std::u16string_view text, BSTR* out) noexcept;
HRESULT ReturnTextArray(const std::vector<std::u16string>& texts, VARIANT* out) noexcept;

// A copy of the text, or "Automatic" when it is empty.
std::u16string InflectionPatternOrAutomatic(std::u16string_view text);
// The empty text for exactly "Automatic", else a copy.
std::u16string AutomaticToEmpty(std::u16string_view text);
// The words of a narrow (code page 932) slot text; empty as soon as a word
// is "automatic".
std::vector<std::u16string> SplitSemanticAtoms(const std::string& text);
// The atoms joined by single blanks; "automatic" for none.
std::u16string JoinSemanticAtoms(const std::vector<std::u16string>& atoms);
// "Adjectivish" 1, "Adverbish" 2; anything else throws E_INVALIDARG.
int PrepositionTypeFromName(std::u16string_view name);

}  // namespace mv
