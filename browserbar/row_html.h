#pragma once
// The HTML that the bar writes into its result page: the table's opening
// and closing tags per layout, and one row per sentence record. Texts and
// font names are HTML-escaped, so that a selection taken from a web page is
// shown as text and never becomes markup of the bar's page; word labels
// stand at the characters they mark.

#include <string>
#include <string_view>
#include <vector>

#include "browserbar/sentence_record.h"

namespace mv::browserbar {

// The table's layouts.
enum Layout : int {
    kInterlinear = 0,      // source row above target row
    kSideBySide = 1,       // number, source, target
    kSourceOnly = 2,
    kTranslationOnly = 3,
};

// A cell's font: its face name and its size as decimal text.
struct CellFont {
    std::u16string name;
    std::u16string size;
};

// "<table cols=1>" for layout 0, "<table cols=3>" for 1, "<table cols=2>" else.
std::u16string_view TableOpeningTag(int layout);
inline constexpr std::u16string_view kTableClosingTag = u"</table>";

// `&`, `<`, `>`, `"` and `'` as character references.
void AppendEscapedHtml(std::u16string& out, std::u16string_view text);

// The text with "<label id='i'>" … "</label>" around the first span of its
// side of every link i that has spans on both sides whose first ones are not
// empty and lie inside their texts; the text between labels escaped.
std::u16string MarkedText(const SentenceRecord& record, bool sourceSide);
void AppendMarkedText(std::u16string& out, const SentenceRecord& record, bool sourceSide);

// The row of record `row` (0-based) in the layout.
void AppendRowHtml(std::u16string& out, const SentenceRecord& record, long row, int layout, const CellFont& source,
                   const CellFont& target);

}  // namespace mv::browserbar
