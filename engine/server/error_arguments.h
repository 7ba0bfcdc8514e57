#pragma once
// The texts of error arguments as the engine's error helper writes them into
// messages. Clients format the same arguments again in their own language, so
// these live apart from the engine and link on their own.

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"

namespace mv {

// VT_I4 and VT_ERROR as "0x%lx"; anything else converted to text (empty when
// it does not convert). Never throws.
std::string VariantArgumentText(const VARIANT& argument);
// VT_I4 and VT_ERROR as the HRESULT's name; anything else as above.
std::string HResultArgumentText(const VARIANT& argument);

// A message pattern with the texts put in for its "%s" in order and the code
// for "%d". The texts go in whole and are never read as format text; a "%s"
// without a text is dropped.
std::string SubstituteMessageArguments(const char* pattern, long code, const std::vector<std::string>& texts);

// What a message does with its arguments.
enum class MessageArgument : unsigned char {
    kNone,          // nothing
    kText,          // argument 1 as text
    kHResult,       // argument 1 as the name of an HRESULT
    kDetails,       // the validation details of argument 1 (shown where the message has "%s")
    kFieldAndMisc,  // the field name, then the miscellaneous data of argument 1
    kDefault,       // the code, arguments 1 to 4 and the summary
};

// How the validation details of an argument read as text; each product line
// and each side (engine, client) has its own.
struct ValidationDetailsTexts {
    std::string (*details)(const VARIANT& argument);
    std::string (*field)(const VARIANT& argument);
    std::string (*misc)(const VARIANT& argument);
};

// The texts a message of that kind puts in for its placeholders, in order.
// Throws what the details readers throw.
std::vector<std::string> MessageArgumentTexts(MessageArgument kind, const VARIANT& arg1, const VARIANT& arg2,
                                              const VARIANT& arg3, const VARIANT& arg4, std::u16string_view summary,
                                              const ValidationDetailsTexts& details);

}  // namespace mv
