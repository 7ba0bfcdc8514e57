/*
 * Moves mail text between raw lines and the records that hold it, in both directions. A header
 * enters through Parse or Bare, gathers its folded lines through AppendLine and leaves through
 * MakeHeaderLine, where m_bare decides whether a separator goes between name and value. The other
 * functions work on whole lines or lists of lines, and nothing here keeps state between calls.
 */
#include "mailproxy/mail/mail_lines.h"

#include <algorithm>

namespace mv::mail {

bool MailHeader::Parse(const std::string& line) {
    // All checks come before the first assignment, so a rejected line leaves the header as it was.
    const std::size_t pos = line.find(": ");
    if (pos == std::string::npos || pos == 0) return false;
    if (line[0] == ' ' || line[0] == '\t') return false;
    m_name = line.substr(0, pos);
    m_value = line.substr(pos + 2);
    m_bare = false;
    return true;
}

void MailHeader::AppendLine(const std::string& line) {
    m_value += "\r\n";
    m_value += line;
}

MailHeader MailHeader::Bare(const std::string& line) {
    MailHeader header;
    header.m_name = line;
    header.m_bare = true;
    return header;
}

std::string MakeHeaderLine(const MailHeader& header) {
    if (header.m_bare) return header.m_name + header.m_value;
    return header.m_name + ": " + header.m_value;
}

std::size_t HeaderWireSize(const MailHeader& header) {
    // Folds already carry their CR LF inside the value, so only the separator and the final line
    // end are added: "Subject: Hi" gives 7 + 2 + 2 + 2 = 13.
    return header.m_name.size() + (header.m_bare ? 0 : 2) + header.m_value.size() + 2;
}

namespace {

std::size_t QuotePrefixLength(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '>')) ++i;
    return i;
}

}  // namespace

void MailBody::SplitQuotePrefix(std::string_view line) {
    const std::size_t i = QuotePrefixLength(line);
    m_prefix.assign(line.substr(0, i));
    m_text.assign(line.substr(i));
}

void MailBody::SplitQuotePrefix(std::string&& line) {
    const std::size_t i = QuotePrefixLength(line);
    // The prefix must be copied before the erase shifts the text to the front of the buffer that
    // is then moved.
    m_prefix.assign(line, 0, i);
    line.erase(0, i);
    m_text = std::move(line);
}

void JoinLines(const Lines& lines, std::string& text) {
    text.clear();
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
}

void SplitLines(std::string_view text, Lines& lines) {
    lines.clear();
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        // Cut from the text, so that each line takes no more room than it needs.
        std::string line(text.substr(start, end - start));
        std::erase(line, '\r');
        // "A\r\nB" gives "A" and "B", while "A\r\n" gives just "A", because the loop ends once
        // start reaches the size.
        if (!last || !line.empty()) lines.push_back(std::move(line));
        start = end + 1;
    }
}

Lines UnstuffWireLines(const Lines& wire) {
    Lines lines;
    lines.reserve(wire.size());
    for (const std::string& line : wire) {
        if (line == ".") break;
        lines.push_back(!line.empty() && line[0] == '.' ? line.substr(1) : line);
    }
    return lines;
}

void AppendStuffed(LineQueue& out, std::string line) {
    // Without the extra dot, a text line "." would be taken for the end of the mail.
    if (!line.empty() && line[0] == '.') line.insert(line.begin(), '.');
    out.push_back(std::move(line));
}

}  // namespace mv::mail
