#pragma once
// Whether a line of plain text is code: indented four columns or more (a tab
// reaches the next multiple of eight), or two with the marks of code, and
// reading as a command or program text rather than as prose. Such a line passes through the translation as
// it stands (CC="ccache gcc" ./configure, make install).

#include <cstddef>
#include <string_view>

namespace mv {

// `line` is the whole line with its indentation and without its line break.
bool IsIndentedCodeLine(std::u16string_view line);

// What the lines before a line tell about it, for Markdown's indented blocks.
struct IndentedBlockContext {
    bool afterBlankLine = false;  // a blank line comes right before it
    bool afterCodeLine = false;   // the line before is code
    // The text before the blank line: how far it is indented, and whether it
    // is a list item (whose own paragraphs are indented too).
    std::size_t paragraphIndent = 0;
    bool paragraphInListItem = false;
    bool paragraphEndsWithColon = false;
};

// Whether the line belongs to a block indented four columns deeper than the
// text before it, after a blank line or a line of such a block: code or a
// program's output, kept as it stands whatever it reads like, unless it is a
// whole sentence of prose that nothing announced.
bool IsIndentedBlockLine(std::u16string_view line, const IndentedBlockContext& context);

// Columns of the line's indent, with tabs to the next multiple of eight.
std::size_t IndentColumnsOf(std::u16string_view line);
// Whether the line (after its indent) opens a list item: - item, * item, 1. item.
bool OpensListItemLine(std::u16string_view line);

// The mark of a code fence that opens or closes a block of code in Markdown
// (``` or ~~~, indented less than four columns, after it a language name if
// any); 0 when the line is no fence.
char16_t CodeFenceMark(std::u16string_view line);

}  // namespace mv
