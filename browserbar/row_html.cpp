/*
 * Builds the HTML of the result table, one tbody for each sentence pair. AppendRowHtml lays out
 * the number, source and target cells for the chosen layout and fills them through
 * AppendMarkedText, which wraps linked words in labels. A label's id is the link's index in the
 * record, so the same id on both sides pairs a source word with its translation. Output is
 * appended to the caller's string, which lets rows accumulate, and record text passes through
 * AppendEscapedHtml on the way.
 */
#include "browserbar/row_html.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace mv::browserbar {
namespace {

struct Marker {
    std::size_t position;
    bool start;
    std::size_t link;
};

// Ends before starts at one position; of one kind, the higher link first.
bool MarkerBefore(const Marker& a, const Marker& b) {
    // Ends come first so that neighbours do not overlap: with link 0 over 0 to 5 and link 1 over 5
    // to 8, label 0 closes at 5 before label 1 opens. The order among ends does not show, as their
    // tags are identical.
    if (a.position != b.position) return a.position < b.position;
    if (a.start != b.start) return !a.start;
    return a.link > b.link;
}

// Looks at both sides whichever one is being written, so a link is labelled in both cells or in
// neither. Only the first range of each side counts.
bool Labelled(const DictSourceInfo& link, const SentenceRecord& record) {
    const auto& sources = link.SourceRanges();
    const auto& targets = link.TargetRanges();
    if (sources.empty() || targets.empty()) return false;
    // An empty range would have its end sorted before its start and close a label that is not yet
    // open.
    if (sources.front().length == 0 || targets.front().length == 0) return false;
    const auto inside = [](const TextRange& span, std::size_t length) {
        // Widened before adding, so the sum is formed in size_t. In a text of 10, start 7 with
        // length 3 reaches 10 and fits; length 4 does not.
        return static_cast<std::size_t>(span.start) + span.length <= length;
    };
    return inside(sources.front(), record.source.size()) && inside(targets.front(), record.target.size());
}

void AppendNumber(std::u16string& out, long value) {
    // Room for the longest 64-bit value, 20 characters with its sign, and the terminator.
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%ld", value);
    for (int i = 0; i < length; ++i) out.push_back(static_cast<char16_t>(digits[i]));
}

// "<td id='…' class='…' STYLE='…'>" of a cell in the font.
void AppendCellStart(std::u16string& out, std::u16string_view id, std::u16string_view cellClass,
                     const CellFont& font) {
    // The id and class go in unescaped, so they must be plain literals, as the calls below pass.
    out += u"<td id='";
    out += id;
    out += u"' class='";
    out += cellClass;
    out += u"' STYLE='font-family:\"";
    AppendEscapedHtml(out, font.name);
    // The size is text completed here: "10" becomes 10.0pt.
    out += u"\";font-size:";
    AppendEscapedHtml(out, font.size);
    out += u".0pt;'>";
}

}  // namespace

std::u16string_view TableOpeningTag(int layout) {
    if (layout == kInterlinear) return u"<table cols=1>";
    if (layout == kSideBySide) return u"<table cols=3>";
    // The number cell plus one text cell; side by side has a second text cell.
    return u"<table cols=2>";
}

void AppendEscapedHtml(std::u16string& out, std::u16string_view text) {
    // Start of the run not yet copied. For a<b, the match at index 1 copies "a" and the reference
    // and moves this to 2; the tail "b" follows after the loop.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::u16string_view reference;
        switch (text[i]) {
        case u'&': reference = u"&amp;"; break;
        case u'<': reference = u"&lt;"; break;
        case u'>': reference = u"&gt;"; break;
        case u'"': reference = u"&quot;"; break;
        case u'\'': reference = u"&#39;"; break;
        default: continue;
        }
        out.append(text.substr(plain, i - plain));
        out.append(reference);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

std::u16string MarkedText(const SentenceRecord& record, bool sourceSide) {
    std::u16string out;
    AppendMarkedText(out, record, sourceSide);
    return out;
}

void AppendMarkedText(std::u16string& out, const SentenceRecord& record, bool sourceSide) {
    const std::u16string_view text = sourceSide ? record.source : record.target;
    // Kept per thread to reuse its storage between calls, so it must be cleared each time.
    thread_local std::vector<Marker> markers;
    markers.clear();
    for (std::size_t i = 0; i < record.links.size(); ++i) {
        const DictSourceInfo& link = record.links[i];
        if (!Labelled(link, record)) continue;
        const TextRange& span = sourceSide ? link.SourceRanges().front() : link.TargetRanges().front();
        markers.push_back({span.start, true, i});
        markers.push_back({static_cast<std::size_t>(span.start) + span.length, false, i});
    }
    std::sort(markers.begin(), markers.end(), MarkerBefore);

    std::size_t done = 0;
    for (const Marker& marker : markers) {
        // Sorting ensures this is not below done, which the subtraction in the next line relies
        // on.
        const std::size_t at = std::min(marker.position, text.size());
        AppendEscapedHtml(out, text.substr(done, at - done));
        done = at;
        if (marker.start) {
            out += u"<label id='";
            AppendNumber(out, static_cast<long>(marker.link));
            out += u"'>";
        } else {
            out += u"</label>";
        }
    }
    AppendEscapedHtml(out, text.substr(done));
}

void AppendRowHtml(std::u16string& out, const SentenceRecord& record, long row, int layout, const CellFont& source,
                   const CellFont& target) {
    out += u"<tbody id='G'><tr id='S";
    AppendNumber(out, row);
    // Interlinear puts source and target in two table rows, so the number cell spans both. Row
    // numbers count from 0 in ids and from 1 on display: row 0 gives S0 and shows 1.
    out += layout == kInterlinear ? u"'><th rowspan='2'><div>" : u"'><th rowspan='1'><div>";
    AppendNumber(out, row + 1);
    out += u"</div></th>";
    if (layout != kTranslationOnly) {
        AppendCellStart(out, u"E", layout == kSideBySide ? u"SsSrc" : u"IlSrc", source);
        out += u"<div id='SRC";
        AppendNumber(out, row);
        out += u"' contentEditable=true tabindex='";
        AppendNumber(out, row + 1);
        out += u"'>";
        AppendMarkedText(out, record, true);
        out += u"</div></td>";
    }
    // Starts the second table row, under the same id as the first.
    if (layout == kInterlinear) {
        out += u"</tr><tr id='S";
        AppendNumber(out, row);
        out += u"'>";
    }
    if (layout != kSourceOnly) {
        AppendCellStart(out, u"J", layout == kSideBySide ? u"SsTrg" : u"IlTrg", target);
        out += u"<div>";
        AppendMarkedText(out, record, false);
        out += u"</div></td>";
    }
    out += u"</tr></tbody>";
}

}  // namespace mv::browserbar
