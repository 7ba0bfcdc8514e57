#pragma once
// The proxy's byte-string helpers and its URL split. Texts are bytes; only
// ASCII letters change case.

#include <string>
#include <string_view>

namespace mv::webproxy {

std::string LeftBytes(std::string_view text, std::size_t n);
std::string RightBytes(std::string_view text, std::size_t n);
// From position to the first NUL; empty at or past the end.
std::string BytesFrom(std::string_view text, std::size_t position);
// Up to n bytes from position; the whole text when position is at or past the end.
std::string MidBytes(std::string_view text, std::size_t position, std::size_t n);
// First position at or after start, or -1.
long FindFrom(std::string_view text, std::string_view pattern, std::size_t start);
void MakeLowerNarrowAscii(std::string& text, std::size_t start = 0);
void MakeUpperNarrow(std::string& text, std::size_t start = 0);
std::string TrimLeadingSpaceNarrow(std::string_view text);
std::string TrimTrailingSpaceNarrow(std::string_view text);
// Through and after the last "|".
std::string ThroughLastBar(std::string_view text);
std::string AfterLastBar(std::string_view text);
// Lower-cases a copy.
std::string LowerAscii(std::string_view text);
// atoi: optional blanks and sign, then digits; anything else ends it; 0 without digits.
long long LeadingNumber(std::string_view text);

struct SplitURLParts {
    std::string scheme;
    std::string host;
    std::string path;
    int port = 80;
    bool hasPort = false;
};

// "%7C" and "%7c" become "|"; "scheme://host:port/path", where a URL
// without "/" after the host has an empty host and is all path.
SplitURLParts SplitURL(std::string_view url);

}  // namespace mv::webproxy
