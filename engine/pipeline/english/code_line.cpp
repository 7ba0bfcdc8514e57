#include "engine/pipeline/english/code_line.h"

#include <algorithm>
#include <cstddef>

namespace mv {

namespace {

constexpr std::size_t kCodeIndent = 4;
// Less indented, a line is code only when it holds the marks of code
// (  export PATH="/usr/lib/ccache:$PATH").
constexpr std::size_t kMarkedCodeIndent = 2;
// A few lower-case words without a final mark read as a command (make
// install); a longer run is more likely a wrapped line of indented prose.
constexpr std::size_t kMostCommandWords = 3;

bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsLetter(char16_t c) { return IsLower(c) || IsUpper(c); }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::size_t IndentColumns(std::u16string_view line, std::size_t& at) {
    std::size_t columns = 0;
    for (at = 0; at < line.size() && IsBlank(line[at]); ++at) {
        columns = line[at] == u'\t' ? (columns / 8 + 1) * 8 : columns + 1;
    }
    return columns;
}

// "- item", "* item", "+ item", "1. item", "2) item": a list item, not code.
bool OpensListItem(std::u16string_view text) {
    if (text.size() >= 2 && (text[0] == u'-' || text[0] == u'*' || text[0] == u'+') && IsBlank(text[1])) return true;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    return digits > 0 && digits + 1 < text.size() && (text[digits] == u'.' || text[digits] == u')') &&
           IsBlank(text[digits + 1]);
}

// Marks that prose seldom holds and commands and programs often do.
bool HoldsCodeMarks(std::u16string_view text) {
    static constexpr std::u16string_view kMarks = u"=;{}|$<>\\`";
    if (text.find_first_of(kMarks) != std::u16string_view::npos) return true;
    for (std::u16string_view pair : {u"()", u"./", u"&&", u"~/"}) {
        if (text.find(pair) != std::u16string_view::npos) return true;
    }
    // An option after a blank: gcc -o foo, ls --all.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (IsBlank(text[i - 1]) && text[i] == u'-' && (IsLetter(text[i + 1]) || text[i + 1] == u'-')) return true;
    }
    return text.front() == u'#' || text.front() == u'%';
}

std::size_t WordCount(std::u16string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (char16_t c : text) {
        if (IsBlank(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

// A wrapped line of prose that names a call or a path (building a new request,
// and use of response() will reduce): many words, most of them plain words.
bool ReadsAsProse(std::u16string_view text) {
    constexpr std::size_t kProseWords = 6;
    std::size_t words = 0, plain = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of(u" \t", at), text.size());
        std::u16string_view word = text.substr(at, end - at);
        if (!word.empty()) {
            ++words;
            if (word.back() == u',') word.remove_suffix(1);
            plain += !word.empty() && std::all_of(word.begin(), word.end(), IsLower);
        }
        at = end + 1;
    }
    return words >= kProseWords && plain * 3 >= words * 2;
}

// NAME=value opens the line: a variable set for the command after it (CC=cc ./configure).
bool OpensWithAssignment(std::u16string_view text) {
    std::size_t at = 0;
    const auto nameUnit = [&](std::size_t k) {
        return IsLetter(text[k]) || text[k] == u'_' || (k > 0 && text[k] >= u'0' && text[k] <= u'9');
    };
    while (at < text.size() && nameUnit(at)) ++at;
    return at > 0 && at + 1 < text.size() && text[at] == u'=' && !IsBlank(text[at + 1]);
}

// The line without its carriage return and trailing blanks.
std::u16string_view WithoutLineEnd(std::u16string_view line) {
    while (!line.empty() && (line.back() == u'\r' || IsBlank(line.back()))) line.remove_suffix(1);
    return line;
}

}  // namespace

std::size_t IndentColumnsOf(std::u16string_view line) {
    std::size_t at = 0;
    return IndentColumns(line, at);
}

bool OpensListItemLine(std::u16string_view line) {
    std::size_t at = 0;
    IndentColumns(line, at);
    return OpensListItem(line.substr(at));
}

bool IsIndentedBlockLine(std::u16string_view line, const IndentedBlockContext& context) {
    line = WithoutLineEnd(line);
    std::size_t at = 0;
    const std::size_t indent = IndentColumns(line, at);
    if (at >= line.size() || !(context.afterBlankLine || context.afterCodeLine)) return false;
    // Inside a list item a paragraph of its own is indented; its code block is indented further.
    const std::size_t needed = context.paragraphIndent + kCodeIndent + (context.paragraphInListItem ? kCodeIndent : 0);
    if (indent < needed) return false;
    const std::u16string_view text = line.substr(at);
    const char16_t last = text.back();
    const bool sentence = IsUpper(text.front()) && (last == u'.' || last == u'?' || last == u'!') && ReadsAsProse(text);
    return context.paragraphEndsWithColon || context.afterCodeLine || !sentence;
}

bool IsIndentedCodeLine(std::u16string_view line) {
    line = WithoutLineEnd(line);
    std::size_t at = 0;
    const std::size_t indent = IndentColumns(line, at);
    if (indent < kMarkedCodeIndent || at >= line.size()) return false;
    const std::u16string_view text = line.substr(at);
    if (OpensListItem(text)) return false;
    const char16_t last = text.back();
    const bool finalMark = last == u'.' || last == u'?' || last == u'!' || last == u':' || last == u',';
    // A capitalised sentence with its full stop is prose, whatever marks it holds.
    if (IsUpper(text.front()) && finalMark && WordCount(text) >= 4) return false;
    if (OpensWithAssignment(text) && HoldsCodeMarks(text) && !ReadsAsProse(text)) return true;
    if (indent < kCodeIndent) return !finalMark && IsLower(text.front()) && HoldsCodeMarks(text) && !ReadsAsProse(text);
    if (HoldsCodeMarks(text)) return true;
    return IsLower(text.front()) && !finalMark && WordCount(text) <= kMostCommandWords;
}

char16_t CodeFenceMark(std::u16string_view line) {
    std::size_t at = 0;
    if (IndentColumns(line, at) >= kCodeIndent) return 0;
    const std::u16string_view text = line.substr(at);
    for (char16_t mark : {u'`', u'~'}) {
        if (text.size() >= 3 && text[0] == mark && text[1] == mark && text[2] == mark) {
            // After a backtick fence, a language name holds no backtick (```a``` is inline code).
            const std::size_t run = text.find_first_not_of(mark);
            if (mark == u'`' && run != std::u16string_view::npos && text.find(u'`', run) != std::u16string_view::npos) {
                return 0;
            }
            return mark;
        }
    }
    return 0;
}

}  // namespace mv
