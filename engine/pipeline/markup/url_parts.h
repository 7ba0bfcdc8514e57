#pragma once
// Splitting and rebuilding the URLs of a page, for rewriting frame sources.
// A "|" (also written "%7C") in a host separates the names of a chain of
// proxies; the real host is the part after the last one.

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct URLParts {
    std::u16string scheme;  // without "://"
    std::u16string host;
    std::u16string path;    // from its "/" on
    std::int32_t port = 80;
    bool portGiven = false;

    std::u16string ToString() const;
};

URLParts SplitURL(std::u16string_view url);
std::u16string HostAfterLastBar(std::u16string_view text);
// The URL with its host cut to the part after the last "|".
std::u16string CleanURL(std::u16string_view url);

// The text written as HTML attribute text: "&", "<", ">", '"' and "'" as
// references.
std::u16string EscapeHTMLAttribute(std::u16string_view text);
// The character references of an attribute's text read back (the named
// ones of EscapeHTMLAttribute and numeric ones); anything else stays.
std::u16string UnescapeHTMLAttribute(std::u16string_view text);

}  // namespace mv
