/*
 * Turns single lines of the example files into records and records back into lines. Parsing picks
 * the record kind from the first field, splits the rest at TABs and unescapes the long texts;
 * formatting runs the same steps backwards. Tab names and kind words are kept as code page 932
 * bytes, so they compare directly with file contents. Nothing here opens a file or keeps state
 * beyond those constant names.
 */
#include "examples/engine/example_lines.h"

#include <array>

#include "platform/win32/codepage.h"

namespace mv::examples {
namespace {

// The literals in this source are UTF-8, so they go through UTF-16 to reach the bytes used in the
// files.
std::string Cp932(std::string_view utf8) { return ToNarrow(ToWide(utf8, CP_UTF8), CP_SJIS); }

// Indexed by TabNumber. Entry 0 is empty and stands for no tab.
const std::array<std::string, 7>& TabNames() {
    static const std::array<std::string, 7> names = {
        "", Cp932("ひな形"), Cp932("場面別"), Cp932("表現別"), Cp932("メール"), Cp932("重要語"), Cp932("ユーザ")};
    return names;
}

const std::string& ExampleKind() {
    static const std::string kind = Cp932("事例文");
    return kind;
}

const std::string& CategoryKind() {
    static const std::string kind = Cp932("カテゴリー");
    return kind;
}

// Goes once from left to right and does not search inserted text again. The search text must not
// be empty: the position would then never advance.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Cuts `count` TAB-separated fields from the front; the last takes the rest of the line.
bool SplitFields(std::string_view line, std::size_t count, std::string_view* fields) {
    // Stops one field early, so further TABs stay inside the last field: "a", "b", "c" joined by
    // TABs and cut into two give "a" and "b<TAB>c". False when there are too few TABs, with the
    // earlier fields already filled.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return false;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[count - 1] = line;
    return true;
}

}  // namespace

const std::string& TabNumberToName(std::int32_t tab) {
    const auto& names = TabNames();
    return tab >= 1 && tab <= 6 ? names[static_cast<std::size_t>(tab)] : names[0];
}

std::int32_t FileTabNumber(std::string_view name) {
    const auto& names = TabNames();
    // Starts at 1, so an empty name does not match entry 0 but falls through to kNoTab.
    for (std::int32_t tab = 1; tab <= 6; ++tab)
        if (names[static_cast<std::size_t>(tab)] == name) return tab;
    return kNoTab;
}

std::int32_t TabNameToNumber(std::string_view name) {
    std::int32_t tab = FileTabNumber(name);
    return tab == kNoTab ? kUserTab : tab;
}

LineKind KindOfField(std::string_view field) {
    // The emptiness is tested again for the second quote, because a field of one lone quote is
    // empty after the first removal.
    if (!field.empty() && field.front() == '"') field.remove_prefix(1);
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    if (field == ExampleKind()) return LineKind::kExample;
    if (field == CategoryKind()) return LineKind::kCategory;
    return LineKind::kOther;
}

// Only the pair CR LF is replaced; a lone CR or LF stays as it is.
std::string EscapeText(std::string_view text) {
    return ReplaceAll(ReplaceAll(text, "\r\n", "<CRLF>"), "\t", "<TAB>");
}

std::string UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // A byte search cannot hit the second half of a double-byte character, as trail bytes in code
    // page 932 start at 0x40, above '<'.
    for (std::size_t hit; (hit = text.find('<', pos)) != std::string_view::npos;) {
        out.append(text.substr(pos, hit - pos));
        std::string_view rest = text.substr(hit);
        if (rest.starts_with("<CRLF>")) {
            out += "\r\n";
            pos = hit + 6;
        } else if (rest.starts_with("<TAB>")) {
            out += '\t';
            pos = hit + 5;
        } else {
            // A '<' that opens no marker is copied alone and the search resumes right after it, so
            // "<<TAB>" gives '<' and a TAB.
            out += '<';
            pos = hit + 1;
        }
    }
    out.append(text.substr(pos));
    return out;
}

bool HoldsEscapeMarker(std::string_view text) {
    return text.find("<TAB>") != std::string_view::npos || text.find("<CRLF>") != std::string_view::npos;
}

bool HoldsLineBreaker(std::string_view text) { return text.find_first_of("\t\r\n") != std::string_view::npos; }

std::optional<ParsedLine> ParseDataLine(std::string_view line) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    ParsedLine parsed;
    parsed.kind = KindOfField(line.substr(0, tab));
    std::string_view rest = line.substr(tab + 1);
    std::string_view f[6];
    if (parsed.kind == LineKind::kExample) {
        if (!SplitFields(rest, 6, f)) return std::nullopt;
        ExampleRecord& e = parsed.example;
        // Any word other than "System" counts as user data.
        e.dataType = f[0] == "System" ? kSystemData : kUserData;
        e.id = f[1];
        e.titleE = f[2];
        e.titleJ = f[3];
        e.textE = UnescapeText(f[4]);
        e.textJ = UnescapeText(f[5]);
        return parsed;
    }
    if (parsed.kind == LineKind::kCategory) {
        if (!SplitFields(rest, 6, f)) return std::nullopt;
        CategoryRow& r = parsed.row;
        // An unknown tab name does not reject the row; it comes back with kNoTab.
        r.tab = FileTabNumber(f[0]);
        r.mainCategory = f[1];
        r.subCategory = f[2];
        r.titleE = f[3];
        r.titleJ = f[4];
        r.id = f[5];
        return parsed;
    }
    return std::nullopt;
}

std::optional<std::pair<std::string, std::string>> ParseMemoLine(std::string_view line) {
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    // Cuts at the first TAB only; whatever follows belongs to the memo.
    return std::make_pair(std::string(line.substr(0, tab)), UnescapeText(line.substr(tab + 1)));
}

// Writes the word "User" whatever dataType holds, so it is meant for user examples. ID and titles
// go out as they are; only the two texts are escaped.
std::string FormatUserExampleLine(const ExampleRecord& e) {
    std::string line = ExampleKind();
    for (std::string_view field : {std::string_view("User"), std::string_view(e.id), std::string_view(e.titleE),
                                   std::string_view(e.titleJ)}) {
        line += '\t';
        line += field;
    }
    line += '\t';
    line += EscapeText(e.textE);
    line += '\t';
    line += EscapeText(e.textJ);
    return line;
}

std::string FormatCategoryLine(const CategoryRow& r) {
    std::string head = CategoryKind();
    for (std::string_view field : {std::string_view(TabNumberToName(r.tab)), std::string_view(r.mainCategory),
                                   std::string_view(r.subCategory), std::string_view(r.titleE),
                                   std::string_view(r.titleJ)}) {
        head += '\t';
        head += field;
    }
    // Line breaks are replaced in the kind, tab, categories and titles together; the ID is added
    // afterwards, untouched.
    std::string line = ReplaceAll(head, "\r\n", "<CRLF>");
    line += '\t';
    line += r.id;
    return line;
}

std::string FormatMemoLine(const ExampleRecord& e) { return e.id + '\t' + EscapeText(e.memo); }

std::string FromDiskText(std::string_view bytes) { return ReplaceAll(bytes, "\r\n", "\n"); }

// Expects LF line ends only: a CR LF already in the text would become CR CR LF. Escaped texts hold
// no such pair.
std::string ToDiskText(std::string_view text) { return ReplaceAll(text, "\n", "\r\n"); }

}  // namespace mv::examples
