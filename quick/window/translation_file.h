#pragma once
// The two files Save As writes: a web page showing the source text and its
// translation in a table, or a UTF-16 text file holding the source text, an
// empty line and the translation. The bytes are built in memory and written
// in one go.

#include <filesystem>
#include <string>
#include <string_view>

namespace mv::quick {

struct TranslationPage {
    std::u16string source;
    std::u16string translation;
    // Face names of the two languages' fonts, UTF-8; empty gives no font element.
    std::string sourceFace;
    std::string targetFace;
    // UTF-8.
    std::string title;
    // One row of two half-width cells, else two rows of one full-width cell.
    bool sideBySide = true;
};

// The page: UTF-8, CR LF line ends, no byte-order mark. Texts, title and face
// names are HTML-escaped, so pasted markup stays text; in the texts CR is
// dropped and LF becomes "<br>". A text ends at its first NUL character.
std::string TranslationHtml(const TranslationPage& page);

// FF FE, the source, CR LF CR LF, the translation; a lone LF is written as
// CR LF, and nothing follows the translation.
std::string TranslationUnicodeText(std::u16string_view source, std::u16string_view translation);

// True when the name's extension is "htm" or "html" in any case.
bool IsHtmlFileName(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes; false when the file
// cannot be created or written (what was created stays).
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace mv::quick
