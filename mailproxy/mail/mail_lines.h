#pragma once
// Header and body lines of a mail, and the line utilities of the mail model.
// Lines carry no line ends.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace mv::mail {

using Lines = std::vector<std::string>;
// Lines on their way to the mail program; the server adds the line ends.
using LineQueue = std::deque<std::string>;

// One header of a header block. Folded continuation lines stay in the value,
// each after a CR LF. A pseudo-header (m_bare) is a line kept in the header
// block that is not a header: the first line of a mail that is not one, or a
// boundary line opening a part; it is written back as it came.
struct MailHeader {
    std::string m_name;
    std::string m_value;
    bool m_bare = false;

    // Splits "Name: value" at the first colon-and-space; false for a line
    // without one, with it at position 0, or beginning with SPACE or TAB.
    bool Parse(const std::string& line);
    // A continuation line, kept with its leading white space.
    void AppendLine(const std::string& line);
    static MailHeader Bare(const std::string& line);
};

// The header as one text: "Name: value" (the separator also for an empty
// value), or the line itself for a pseudo-header; continuation lines after CR LF.
std::string MakeHeaderLine(const MailHeader& header);
// The header's lines, cut at every CR LF, appended to `out`.
template <typename Out>
void AppendHeaderLines(const MailHeader& header, Out& out);
// The bytes the header takes on the wire, line ends included.
std::size_t HeaderWireSize(const MailHeader& header);

// One body line split into its quote prefix (SPACE, TAB and '>') and its text.
struct MailBody {
    std::string m_prefix;
    std::string m_text;

    MailBody() = default;
    explicit MailBody(std::string_view line) { SplitQuotePrefix(line); }
    explicit MailBody(const char* line) { SplitQuotePrefix(std::string_view(line)); }
    // Takes the line's text over.
    explicit MailBody(std::string&& line) { SplitQuotePrefix(std::move(line)); }
    void SplitQuotePrefix(std::string_view line);
    void SplitQuotePrefix(std::string&& line);
    std::string GetLine() const { return m_prefix + m_text; }
    std::size_t Length() const { return m_prefix.size() + m_text.size(); }
};

// Each line followed by CR LF.
void JoinLines(const Lines& lines, std::string& text);
// Lines cut at LF, CR dropped wherever it stands; a last line without LF is kept.
void SplitLines(std::string_view text, Lines& lines);

// The lines of a mail as the server sent them after the status line, its end
// line included or not: the end line "." and what follows it are left out and
// the byte-stuffing "." is taken off every line that begins with ".".
Lines UnstuffWireLines(const Lines& wire);
// A line as it goes on the wire: one "." more when it begins with ".".
void AppendStuffed(LineQueue& out, std::string line);

// Cuts `text` at every CR LF and hands each piece to `emit`.
template <typename Emit>
void ForEachPiece(std::string_view text, Emit emit) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            emit(text.substr(start));
            return;
        }
        emit(text.substr(start, end - start));
        start = end + 2;
    }
}

template <typename Out>
void AppendHeaderLines(const MailHeader& header, Out& out) {
    ForEachPiece(MakeHeaderLine(header), [&](std::string_view piece) { out.emplace_back(piece); });
}

}  // namespace mv::mail
