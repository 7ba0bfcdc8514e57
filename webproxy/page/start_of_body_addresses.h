#pragma once
// What a page handler tells the start-of-body filter: the escaped page
// address, and whether frames are routed back through the proxy.

#include <string>
#include <string_view>

namespace mv::page {

// The address with ":" after its scheme's as "|", "\" as "/", blanks, "%",
// ".", "/", "_", letters and digits (by the platform's character classes)
// kept, and every other character as "%" and its hexadecimal code.
std::u16string EscapeURL(std::u16string_view address);

// HKEY_CURRENT_USER\Software\Merovance\PiloWebProxy\V4, "EnableDHTML" = 1.
// A missing or malformed value is written as 0 (false); throws
// mv::client::RegistryEntryNotFound when that write fails.
bool IsDHTMLEnabled();

}  // namespace mv::page
