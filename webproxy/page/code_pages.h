#pragma once
// The code page of a language name, and whether the machine can convert a
// code page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/codepage.h"

namespace mv::page {

// "Japanese" 128, "Korean" 129, "Arabic" 178, "Chinese" 136, "Russian" 204
// (exact names); any other 0.
std::uint8_t CharsetOfLanguageName(std::string_view name);
// The code page of a character set; 1252 for any it does not know.
int CodePageOfCharset(std::uint8_t charset);
int CodePageForLanguageName(std::string_view name);

// The installed code pages in decimal, in the order the system lists them;
// listed once per process, on first use.
std::vector<std::string> InstalledCodePages();
// EUC-JP (51932) and ISO-2022-JP (50220) count as installed when 932 is:
// they are turned into Shift_JIS by the page's own mapper.
bool IsCodePageInstalled(int codePage);

// Tests replace the system's enumeration; the list is made anew on its next
// use. Not for use while other threads ask.
void SetCodePageEnumeratorForTesting(BOOL (*enumerate)(CODEPAGE_ENUMPROCA, DWORD));

}  // namespace mv::page
