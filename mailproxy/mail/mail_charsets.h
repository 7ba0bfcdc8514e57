#pragma once
// The character sets of mail text: the charset a Content-Type declares, the
// one a text is found to be in when it declares none, and lossless
// conversion of lines between that charset and UTF-8, in which the
// translation works on a mail's text.

#include <string>
#include <string_view>
#include <vector>

#include "mailproxy/mail/mail_lines.h"

namespace mv::mail {

// The lower-case charset parameter of a Content-Type value (quoted or
// bare); empty when there is none.
std::string CharsetParameter(std::string_view contentType);
// The charset parameter of the first Content-Type header in `headers`.
std::string DeclaredCharset(const std::vector<MailHeader>& headers);

// The usual name of a charset that goes by several, in lower case.
std::string CanonicalCharset(std::string_view name);

// The charset in which `lines` are read: the declared one when it can be
// converted, otherwise what the bytes show (ASCII, UTF-8, one of the
// Japanese codes, or the Western code page).
std::string TextCharset(const Lines& lines, const std::string& declared);

// The line in UTF-8. A byte the charset does not define becomes U+FFFD, so
// the result is always usable; false when that happened.
bool LineToUtf8(const std::string& line, const std::string& charset, std::string& utf8);
// The UTF-8 line in the charset; false, and `out` unchanged, when the
// charset cannot hold every character of it.
bool LineFromUtf8(const std::string& utf8, const std::string& charset, std::string& out);

// The charset for lines written back into a mail whose text came in
// `source`: the source when it holds every line, else ISO-2022-JP when that
// does, else UTF-8.
std::string OutputCharset(const std::string& source, const Lines& utf8Lines);

// The output lines in `charset`. Lines that stand unchanged from the source
// (in order, `decoded` against `source`) keep the source's own bytes when
// the charset is the source's; every other line is converted.
bool EncodeTextLines(const Lines& utf8Lines, const std::string& charset, const std::string& sourceCharset,
                     const Lines& decoded, const Lines& source, Lines& out);

// The line with the charset its <meta> tags declare (charset="..." or a
// content="text/html; charset=...") renamed to `charset`, so that an HTML
// part reads as it is written after its Content-Type changed.
std::string WithMetaCharset(const std::string& line, const std::string& charset);

// Whether any line holds a byte outside 7-bit ASCII.
bool HasEightBitBytes(const Lines& lines);

// The number of bytes the text takes in Shift_JIS; characters Shift_JIS
// lacks count 2 when they are wide, else 1. Lines of translation are cut by
// this width, as they were when the text was Shift_JIS.
std::size_t ShiftJisWidth(std::string_view utf8);

}  // namespace mv::mail
