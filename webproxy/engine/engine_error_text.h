#pragma once
// The text the proxy shows for an error the engine logged while translating a
// page, in the current user-interface language (0 English, 1 Japanese, any
// other value Spanish), as narrow text in the ANSI code page.

#include <string>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/win32/types.h"

namespace mv::webproxy {

// The row of the code with its arguments put in; a code without a row gives
// the unknown-code row with the code, the four argument texts and the
// summary. Argument texts go in whole, whatever their length, and are never
// read as format text. An argument that cannot be read gives an empty text.
// Never throws.
std::string EngineErrorText(LONG code, const VARIANT& arg1, const VARIANT& arg2, const VARIANT& arg3,
                            const VARIANT& arg4, std::u16string_view summary);

// The paragraph that ends a page whose translation failed midway (the
// engine died, or stayed silent too long), in the current user-interface
// language, as UTF-8 HTML.
std::string EngineStoppedNote();
// The paragraph after a headings-and-anchors page whose engine died midway:
// the page is whole, its later headings and links untranslated.
std::string EngineStoppedHeadingsNote();

// The validation details an argument carries (an object answering
// IUDValidationErrorDetails): field, inflection and miscellaneous data, as the
// engine writes them; empty for any other argument and when a read fails.
std::string ValidationDetailsArgumentText(const VARIANT& argument);
std::string ValidationFieldArgumentText(const VARIANT& argument);
std::string ValidationMiscDataArgumentText(const VARIANT& argument);

}  // namespace mv::webproxy
