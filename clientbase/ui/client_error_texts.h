#pragma once
// The engine's error codes formatted again on the client's side, in the
// current user-interface language (0 English, 1 Japanese, any other value
// Spanish), as narrow text in the ANSI code page.

#include <string>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/win32/types.h"

namespace mv::client {

// The message of the code with its arguments and the summary. A code
// without a row gives the unknown-code row with the code, the four argument
// texts and the summary. A row's text is cut at 1023 bytes, the unknown-code
// row's at 4095, never inside a character. Throws the HRESULT of a failing
// property read of a validation-details argument.
std::string TranslationErrorText(LONG code, const VARIANT& arg1, const VARIANT& arg2, const VARIANT& arg3,
                                 const VARIANT& arg4, std::u16string_view summary);

// The details an argument carries (an object answering
// IUDValidationErrorDetails): field name, inflection text and miscellaneous
// data; empty for any other argument.
std::string ValidationDetailsText(const VARIANT& argument);
std::string ValidationFieldText(const VARIANT& argument);
std::string ValidationMiscDataText(const VARIANT& argument);

// The name of a field code; empty for a code without a name.
std::string ValidationFieldName(LONG fieldCode);
// The inflection text of a name; empty for an empty name and for one of 256
// characters or more.
std::string InflectionDetailText(std::u16string_view inflection);

}  // namespace mv::client
