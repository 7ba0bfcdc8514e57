#pragma once
// Whether a line of plain text is code: indented four columns or more (a tab
// reaches the next multiple of eight), or two with the marks of code, and
// reading as a command or program text rather than as prose. Such a line passes through the translation as
// it stands (CC="ccache gcc" ./configure, make install).

#include <string_view>

namespace mv {

// `line` is the whole line with its indentation and without its line break.
bool IsIndentedCodeLine(std::u16string_view line);

// The mark of a code fence that opens or closes a block of code in Markdown
// (``` or ~~~, indented less than four columns, after it a language name if
// any); 0 when the line is no fence.
char16_t CodeFenceMark(std::u16string_view line);

}  // namespace mv
