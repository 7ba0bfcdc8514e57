#pragma once
// The engine's error messages: the text for an error code and its arguments,
// as the client's ITranslationError receives it when no summary is given.
// Texts are narrow, in the ANSI code page.

#include <string>
#include <string_view>

#include "engine/server/error_arguments.h"
#include "platform/com/variant.h"
#include "platform/win32/types.h"

namespace mv {

// The message of the code with its arguments put in. Argument texts are
// inserted whole and never read as format text. Throws the HRESULT of a
// failing property read of a validation-details argument.
std::string FormatEngineMessage(LONG code, const VARIANT& arg1, const VARIANT& arg2, const VARIANT& arg3,
                                const VARIANT& arg4, std::u16string_view summary);

// The validation details an argument carries (an object answering
// IUDValidationErrorDetails): field, inflection and miscellaneous data; empty
// for any other argument.
std::string FormatUDValidationErrorDetails(const VARIANT& argument);
std::string UDValidationFieldText(const VARIANT& argument);
std::string UDValidationMiscDataText(const VARIANT& argument);

std::string FieldCodeText(LONG fieldCode);
// "Inflection = '<name>'. ", or empty for an empty name or one of 256
// characters or more.
std::string InflectionText(std::u16string_view inflection);

}  // namespace mv
