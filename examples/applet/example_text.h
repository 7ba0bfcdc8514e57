#pragma once
// The texts of the example programs' fields as bytes of code page 932: their length
// against the byte limits, what a paste takes from the clipboard, the
// labelled and composed texts of the copy commands, and the export file.

#include <cstddef>
#include <string>
#include <string_view>

namespace mv::examples {

// The field's window text: code page 932, each line end as CR LF. False when
// a character has no code-page-932 form.
bool FieldBytes(std::u16string_view text, std::string& bytes);
// Its length in bytes; characters without a 932 form count as one "?".
std::size_t FieldLength(std::u16string_view text);

// The clipboard's plain text as CF_TEXT gives it: code page 932 with "?" for
// a character it lacks, line ends as CR LF; a title takes only the first line.
std::string ClipboardText(std::u16string_view text, bool singleLine);

// How many bytes of a paste go in: at most limit − remaining (limit 0: no
// limit), never half a double-byte character. `beep` tells that the paste
// was cut.
std::size_t PasteLength(std::string_view text, long limit, long remaining, bool& beep);

// "和文：" (or "英文：") before the text and after every LF that more bytes
// follow; each call gives a new string.
std::string LabelJapaneseTextLines(std::string_view text);
std::string LabelEnglishTextLines(std::string_view text);
// Both labelled texts, Japanese (or English) first, joined by CR LF; one
// when the other is empty.
std::string ComposeJapaneseFirstText(std::string_view japanese, std::string_view english);
std::string ComposeEnglishFirstText(std::string_view japanese, std::string_view english);
// Kind 0 both texts, 1 the first, 2 the second: joined by one empty line
// (CR LF after a first text that does not end with LF, then CR LF).
std::string ComposeExampleClipboardText(std::string_view first, std::string_view second, int kind);

// Writes the bytes into a temporary file beside `path` and renames it over
// `path` after a complete write and close, keeping an existing file's mode.
// False (old file untouched, no temporary file left) on any failure.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace mv::examples
