#pragma once
// Character-set names and the detection of a page's code page: the
// "charset=" parameter of a Content-Type, META declarations in the page's
// markup, byte-order marks and Japanese byte sniffing.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv::page {

// Thrown by DetectCodePage for a code page the machine cannot convert.
struct CodePageNotInstalledException {
    int codePage;
};

// Names compare without ASCII case; codePage gets 0 for an unknown name.
bool CodePageForCharsetName(std::string_view name, int& codePage);
// The code page's first name in byte order; empty and false when none.
bool CharsetNameForCodePage(int codePage, std::string& name);
// The same name widened; `name` is left alone when there is none.
bool CharsetNameForCodePageW(int codePage, std::u16string& name);

// The code page of the first "charset=" parameter of a Content-Type value;
// false for a missing, quoted or unknown name.
bool CodePageFromContentType(std::string_view text, int& codePage);

// Searches the complete tags of the bytes received so far for a META
// Content-Type declaration (tags of 50 characters or fewer are passed
// over) or a META tag's CHARSET attribute, whatever its length. When none is found, scanEnd becomes the offset of a tag that has
// not ended yet (the bytes from there wait for more input), or the length.
bool FindMetaCharset(std::string_view pending, std::size_t& scanEnd, int& codePage);
// The CONTENT value of a tag whose HTTP-EQUIV is Content-Type; else empty.
std::string MetaContentTypeValue(std::string_view tag);
bool CodePageOfMetaTag(std::string_view tag, int& codePage);
// The code page named by a tag's CHARSET attribute (quoted or bare).
bool CodePageOfCharsetAttribute(std::string_view tag, int& codePage);

// Byte-order marks first (no installation check), then the language's code
// page, refined by Japanese sniffing for 932 or an empty language name.
// Throws CodePageNotInstalledException.
int DetectCodePage(const void* bytes, std::size_t length, std::string_view languageName);

}  // namespace mv::page
