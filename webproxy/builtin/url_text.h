#pragma once
// The small URL routines of the proxy's built-in answers: query strings,
// percent decoding, and the escaping of addresses the proxy writes into
// its own pages.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mv::webproxy {

using QueryMap = std::map<std::string, std::string>;

// The pieces between the separators, the one after the last included; an
// empty text gives one empty piece.
std::vector<std::string> SplitAtChar(std::string_view text, char separator);
// "name=value" pieces, both trimmed; a later name replaces an earlier one;
// pieces without "=" are left out. Nothing is percent-decoded.
void AddQueryParameter(std::string_view piece, QueryMap& map);
QueryMap ParseQueryString(std::string_view query);

// 0-15, or -1 for a character that is no hexadecimal digit.
int HexDigitValue(char c);
// A non-digit counts as all ones.
unsigned char HexPairByte(char high, char low);
// Whether the first "%" is followed by two hexadecimal digits.
bool HasPercentEscape(std::string_view text);
// Every "%" followed by two characters becomes one byte.
std::string PercentDecode(std::string_view text);

// The text before the last ".", or the whole text.
std::string TextBeforeLastDot(std::string_view text);

// An address for an href or src attribute: bytes that cannot stand in a URL
// or would end the attribute or a script string ('"', "'", "<", ">", "\",
// blanks, controls, bytes above 126 …) percent-encoded; "&" as "&amp;".
std::string EscapeAddressForAttribute(std::string_view address);
// The same address inside a JavaScript string in single quotes inside an
// attribute.
std::string EscapeAddressForScriptInAttribute(std::string_view address);

}  // namespace mv::webproxy
