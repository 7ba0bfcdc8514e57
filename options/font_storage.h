#pragma once
// How the font page stores a language's font in the shared font preferences:
// a font that looks like the language's default is not stored at all (its
// value is deleted), any other is written as its 60 bytes.

#include <string>

#include "clientbase/qt/fonts.h"

namespace mv::options {

// Height, width, weight, italic, underline, strike-out, pitch and family and
// the face name (byte-exact); the character set, escapement, orientation,
// precisions and quality do not count.
bool SameFontSettings(const client::LogFontA& a, const client::LogFontA& b);

// Writes or deletes the language's value under the Fonts key. Failures are
// silent: a value that cannot be written keeps its old content.
void WriteFont(const std::string& language, const client::LogFontA& font);

// What choosing a face or a size leaves of a font: the character set 1, and
// width, escapement, orientation, precisions, quality and pitch zero.
client::LogFontA NormalisedFont(const client::LogFontA& font);

}  // namespace mv::options
