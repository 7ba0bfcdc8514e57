/*
 * Parses a mail's unstuffed lines into a tree of MIME parts, lets parts be changed in place, and
 * turns the tree back into wire lines, callbacks or a byte count. MimeParser builds the tree;
 * TreeWriter walks it in one fixed order and hands the lines to a sink, so the output and the
 * computed size follow the same walk. Operations that change a part's headers or lines call
 * KeepSource first and recompute the size afterwards. m_bodiesHeld and m_treeMoved record which
 * layer holds the body lines. Where both locks are held here, m_mimeLock is taken before m_lock.
 */
#include "mailproxy/mail/email2.h"

#include "mailproxy/mail/mail_charsets.h"

#include <climits>
#include <functional>

#include "mailproxy/mail/mail_text.h"

namespace mv::mail {
namespace {

// `boundary` must be upper-cased already, as ExtractBoundary returns it; only the line is folded
// here, and only its ASCII letters. This is a prefix test: with boundary "AB1" both "--ab1" and
// "--AB1--" match. An empty boundary would match each line that begins with "--", so callers open
// a level only for a non-empty one.
bool StartsWithBoundary(std::string_view line, const std::string& boundary) {
    if (line.size() < boundary.size() + 2 || line[0] != '-' || line[1] != '-') return false;
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        char c = line[i + 2];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != boundary[i]) return false;
    }
    return true;
}

bool IsClosingDelimiter(std::string_view line, const std::string& boundary) {
    // For boundary "AB1" n is 5, so the line needs at least 7 characters, with "-" at 5 and 6.
    const std::size_t n = boundary.size() + 2;
    return StartsWithBoundary(line, boundary) && line.size() >= n + 2 && line[n] == '-' && line[n + 1] == '-';
}

// The boundary parameter of an upper-cased Content-Type value: a quoted
// string or a token; empty when there is none.
std::string ExtractBoundary(std::string_view s) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // A hit counts only when "=" follows, with optional white space, and the value is not empty;
    // otherwise the search goes on behind it, so the word inside another parameter does not end
    // it.
    for (std::size_t at = s.find("BOUNDARY"); at != std::string_view::npos; at = s.find("BOUNDARY", at + 1)) {
        std::size_t j = at + 8;
        while (j < s.size() && isSpace(s[j])) ++j;
        if (j >= s.size() || s[j] != '=') continue;
        ++j;
        while (j < s.size() && isSpace(s[j])) ++j;
        std::string boundary;
        if (j < s.size() && s[j] == '"') {
            // Without a closing quote the rest of the value is taken. With the quotes at 10 and 14
            // the length is 14 - 10 - 1 = 3.
            const std::size_t end = s.find('"', j + 1);
            boundary.assign(s.substr(j + 1, end == std::string_view::npos ? std::string_view::npos : end - j - 1));
        } else {
            while (j < s.size() && !isSpace(s[j]) && s[j] != ';' && s[j] != '"') boundary += s[j++];
        }
        if (!boundary.empty()) return boundary;
    }
    return {};
}

// Moves the empty lines that end a base64 body to m_tail, so that m_bodies ends with a line that
// has content. Of 5 lines with the last 2 empty, 3 stay and m_tail gets 2. TreeWriter writes
// m_tail right after m_bodies, so the output keeps them.
void MoveBase64Tail(MailPart& part) {
    if (part.m_encoding != kEncodingBase64) return;
    std::size_t n = part.m_bodies.size();
    while (n > 0 && part.m_bodies[n - 1].Length() == 0) --n;
    part.m_tail.assign(part.m_bodies.size() - n, std::string());
    part.m_bodies.resize(n);
}

// Cuts the lines after the mail's header block into parts.
class MimeParser {
public:
    // With `taken` (the same lines) the lines kept are moved out of it; the
    // header block's stay.
    explicit MimeParser(const Lines& lines, Lines* taken = nullptr) : m_lines(lines), m_taken(taken) {}

    // Index of the next unread line. Load reads it after the head to learn where the body starts,
    // and ParseBody sets it on a second parser.
    std::size_t m_pos = 0;

    // A header block: ends at an empty line (consumed), at a boundary line
    // of an open level, or at the end of the lines.
    void ParseHeaderBlock(MailPartHead& block) {
        for (; m_pos < m_lines.size(); ++m_pos) {
            const std::string& line = m_lines[m_pos];
            if (line.empty()) {
                block.m_blankLine = true;
                ++m_pos;
                return;
            }
            // The boundary line is left unread for ParseParts. m_blankLine stays false, which
            // tells the caller that this block has no body.
            if (IsAnyBoundary(line)) return;
            MailHeader header;
            if (header.Parse(line)) {
                block.m_headers.push_back(std::move(header));
            } else if (block.m_headers.empty()) {
                // A first line that is no header is kept as a bare entry, so that it is written
                // back. In a part this does not occur: its delimiter line is already the first
                // entry, and such a line is appended to that.
                block.m_headers.push_back(MailHeader::Bare(line));
            } else {
                block.m_headers.back().AppendLine(line);
            }
        }
    }

    // The children of a multipart container whose boundary is usable.
    void ParseParts(MailPartHead& container, std::vector<MailPart>& out, int depth) {
        // A copy: the deeper levels push onto m_boundaries.
        const std::string boundary = container.m_boundary;
        // Pushed before any line is tested, because IsOuterBoundary skips the last entry as the
        // level being read. Each way out of this method pops it again.
        m_boundaries.push_back(boundary);
        while (m_pos < m_lines.size() && !StartsWithBoundary(m_lines[m_pos], boundary)) {
            // A delimiter of an enclosing level ends this container before its first part; the
            // line stays unread for that level.
            if (IsOuterBoundary(m_lines[m_pos])) {
                m_boundaries.pop_back();
                return;
            }
            container.m_preamble.push_back(Take());
        }
        std::size_t index = 0;
        while (m_pos < m_lines.size() && StartsWithBoundary(m_lines[m_pos], boundary)) {
            const std::string& opening = m_lines[m_pos++];
            MailPart part;
            // The delimiter line becomes the part's first header entry, so the writer puts it out
            // in front of the part without a case of its own.
            part.m_headers.push_back(MailHeader::Bare(opening));
            // The closing delimiter is a part too: it holds the epilogue and takes a number. A
            // multipart mail with a text and an HTML part gives parts 0 and 1, and part 2 for the
            // closing line.
            if (IsClosingDelimiter(opening, boundary)) {
                part.m_closing = true;
                while (m_pos < m_lines.size() && !IsOuterBoundary(m_lines[m_pos]))
                    part.m_epilogue.push_back(Take());
                out.push_back(std::move(part));
                break;
            }
            ParseHeaderBlock(part);
            // Analyze resets the fields it fills, so it has to run before Inherit, which fills
            // only what the part's own headers left open.
            EMail2::Analyze(part);
            Inherit(part, container, index);
            // The mail's own level has depth 0, so containers are opened down to depth 31. A
            // deeper one falls to the leaf branch; its boundary is never pushed, and its inner
            // delimiters stay ordinary body lines.
            if (part.m_multipart && !part.m_boundary.empty() && part.m_blankLine && depth + 1 < kMaxMimeNesting) {
                ParseParts(part, part.m_parts, depth + 1);
            } else if (part.m_blankLine) {
                // The end is searched before any line is taken, since taking may move the text out
                // of the lines that the boundary test reads.
                std::size_t end = m_pos;
                while (end < m_lines.size() && !IsAnyBoundary(m_lines[end])) ++end;
                part.m_bodies.reserve(end - m_pos);
                while (m_pos < end) part.m_bodies.emplace_back(Take());
                MoveBase64Tail(part);
            }
            out.push_back(std::move(part));
            ++index;
        }
        m_boundaries.pop_back();
    }

    // Every remaining line as the body of one leaf part.
    void ParseLeaf(MailPart& part) {
        part.m_bodies.reserve(m_lines.size() - m_pos);
        while (m_pos < m_lines.size()) part.m_bodies.emplace_back(Take());
        MoveBase64Tail(part);
    }

private:
    // The line at m_pos, moved when the lines are the parser's to take.
    std::string Take() {
        // A moved line is left without its text in m_lines too, as both names refer to the same
        // lines. The parser therefore never looks back at a line it has taken.
        const std::size_t at = m_pos++;
        return m_taken ? std::move((*m_taken)[at]) : m_lines[at];
    }

    // Passes the container's codes to a part that has none. With container kinds {plain, html} the
    // parts 0 and 1 get plain and html, and part 2 falls back to plain. A nested container
    // inherits as well and hands the values on to its own parts.
    static void Inherit(MailPart& part, const MailPartHead& container, std::size_t index) {
        if (part.m_charset == 0) part.m_charset = container.m_charset;
        if (part.m_encoding == 0) part.m_encoding = container.m_encoding;
        if (part.m_kinds.empty() && !container.m_kinds.empty())
            part.m_kinds.push_back(index < container.m_kinds.size() ? container.m_kinds[index] : container.m_kinds[0]);
    }

    bool IsAnyBoundary(std::string_view line) const {
        if (line.size() < 2 || line[0] != '-' || line[1] != '-') return false;
        for (const std::string& boundary : m_boundaries)
            if (StartsWithBoundary(line, boundary)) return true;
        return false;
    }

    bool IsOuterBoundary(std::string_view line) const {
        if (line.size() < 2 || line[0] != '-' || line[1] != '-') return false;
        // Leaves out the innermost level; `i + 1 < size` also holds for an empty list, where `size
        // - 1` would wrap around.
        for (std::size_t i = 0; i + 1 < m_boundaries.size(); ++i)
            if (StartsWithBoundary(line, m_boundaries[i])) return true;
        return false;
    }

    const Lines& m_lines;
    Lines* m_taken = nullptr;
    // Upper-cased and never empty, since ParseParts is entered only for a usable boundary.
    std::vector<std::string> m_boundaries;  // open levels, outermost first
};

// Writes the lines after the mail's header block, counting them against the limit.
template <typename Sink>
class TreeWriter {
public:
    // `sources`: a part whose source was kept is written as it came.
    TreeWriter(Sink& sink, int limit, int& counter, bool sources = false)
        : m_sink(sink), m_limit(limit), m_counter(counter), m_sources(sources) {}

    // False means that a line was refused, not that the limit was reached: with limit 2 the second
    // line still returns true and the third returns false. A negative limit never refuses.
    bool Line(std::string_view line) {
        if (m_limit >= 0 && m_counter >= m_limit) return false;
        m_sink(line);
        ++m_counter;
        return true;
    }

    // The method hides the type of the same name inside this class, hence the qualified parameter
    // type.
    bool Lines(const mv::mail::Lines& lines) {
        for (const std::string& line : lines)
            if (!Line(line)) return false;
        return true;
    }

    // The order mirrors the parser: headers with the delimiter line, empty line, preamble,
    // children, body, tail, epilogue. Changing it would change the mail on a plain read and write.
    bool Part(const MailPart& part) {
        // A kept source covers the part with its whole subtree, so nothing below it is visited.
        if (m_sources && part.m_source) return Lines(*part.m_source);
        for (const MailHeader& header : part.m_headers) {
            bool ok = true;
            // ForEachPiece cannot be stopped from here, so `ok` turns the remaining pieces of a
            // folded header into no-ops once the limit has refused one.
            ForEachPiece(MakeHeaderLine(header), [&](std::string_view piece) { ok = ok && Line(piece); });
            if (!ok) return false;
        }
        if (part.m_blankLine && !Line({})) return false;
        if (!Lines(part.m_preamble)) return false;
        for (const MailPart& child : part.m_parts)
            if (!Part(child)) return false;
        for (const MailBody& body : part.m_bodies) {
            if (m_limit >= 0 && m_counter >= m_limit) return false;
            // Without a prefix the stored text is the whole line, which saves building a string
            // for it.
            if (body.m_prefix.empty()) {
                m_sink(body.m_text);
            } else {
                m_sink(body.GetLine());
            }
            ++m_counter;
        }
        return Lines(part.m_tail) && Lines(part.m_epilogue);
    }

private:
    Sink& m_sink;
    int m_limit;
    // A reference, so that a caller of WritePart can carry one count through several parts.
    int& m_counter;
    bool m_sources;
};

struct QueueSink {
    LineQueue& out;
    void operator()(std::string_view line) { AppendStuffed(out, std::string(line)); }
};

struct EmitSink {
    const std::function<void(std::string_view)>& emit;
    void operator()(std::string_view line) { emit(line); }
};

struct LinesSink {
    mv::mail::Lines& lines;
    void operator()(std::string_view line) { lines.emplace_back(line); }
};

struct SizeSink {
    std::size_t size = 0;
    void operator()(std::string_view line) { size += line.size() + 2 + (!line.empty() && line[0] == '.' ? 1 : 0); }
};

// The mail's headers and their empty line go straight to the sink and are not counted, so limit 0
// still writes the complete header block. Headers of parts do count, as they lie in the mail's
// body.
template <typename Sink>
void WriteTree(const MailPartHead& head, const std::vector<MailPart>& parts, int limit, Sink& sink) {
    for (const MailHeader& header : head.m_headers)
        ForEachPiece(MakeHeaderLine(header), [&](std::string_view piece) { sink(piece); });
    if (head.m_blankLine) sink(std::string_view());
    int counter = 0;
    TreeWriter<Sink> writer(sink, limit, counter);
    if (!writer.Lines(head.m_preamble)) return;
    for (const MailPart& part : parts)
        if (!writer.Part(part)) return;
}

// The lines after the mail's header block as the mail brought them.
template <typename Sink>
void WriteSourceBody(const MailPartHead& head, const std::vector<MailPart>& parts, Sink& sink) {
    int counter = 0;
    TreeWriter<Sink> writer(sink, -1, counter, true);
    if (!writer.Lines(head.m_preamble)) return;
    for (const MailPart& part : parts)
        if (!writer.Part(part)) return;
}

}  // namespace

// The flat layer is copied first by the base class, then the tree under the source's lock. The
// mutex itself is not copied; each mail has its own.
EMail2::EMail2(const EMail2& other) : Email(other) {
    std::lock_guard<std::recursive_mutex> guard(other.m_mimeLock);
    m_head = other.m_head;
    m_parts = other.m_parts;
    m_mimeUid = other.m_mimeUid;
    m_flat = other.m_flat;
    m_treeMoved = other.m_treeMoved;
}

// The base constructor receives only the Email part of `other`, so the members of this class are
// still intact when they are moved below.
EMail2::EMail2(EMail2&& other) noexcept : Email(std::move(other)) {
    std::lock_guard<std::recursive_mutex> guard(other.m_mimeLock);
    m_head = std::move(other.m_head);
    m_parts = std::move(other.m_parts);
    m_mimeUid = std::move(other.m_mimeUid);
    m_flat = other.m_flat;
    m_treeMoved = other.m_treeMoved;
}

EMail2& EMail2::operator=(const EMail2& other) {
    if (this == &other) return *this;
    // Both locks are taken together without deadlock, even when two threads assign a = b and b = a
    // at once. They are held across the base assignment, so both layers come from the same state
    // of `other`.
    std::scoped_lock guard(m_mimeLock, other.m_mimeLock);
    Email::operator=(other);
    m_head = other.m_head;
    m_parts = other.m_parts;
    m_mimeUid = other.m_mimeUid;
    m_flat = other.m_flat;
    m_treeMoved = other.m_treeMoved;
    return *this;
}

bool EMail2::SetMail(const Lines& lines) { return Load(lines, nullptr); }

bool EMail2::SetMail(Lines&& lines) { return Load(lines, &lines); }

bool EMail2::Load(const Lines& lines, Lines* taken) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        m_head = MailPartHead();
        // This parser gets no `taken`: the header lines must remain in `lines`, because
        // SetHeaderBlock reads them again below.
        MimeParser parser(lines);
        parser.ParseHeaderBlock(m_head);
        // ParseBody depends on the boundary, kinds and codes found here.
        Analyze(m_head);
        ParseBody(lines, taken, parser.m_pos);
        m_mimeUid = MakeUniqueId(this);
        {
            std::lock_guard<std::recursive_mutex> flatGuard(m_lock);
            // Runs after the body lines may have been moved out; that works because the block ends
            // before the first of them.
            SetHeaderBlock(lines);
            m_bodies.clear();
            m_bodies.shrink_to_fit();
            // From here the flat layer reads its body through ForEachBodyLine from the tree.
            m_bodiesHeld = false;
        }
        m_treeMoved = false;
        // Flat mode outlasts a new mail, so the fresh tree is emptied into the flat layer at once.
        if (m_flat) MoveBodyToFlatLayer();
    }
    ComputeSize();
    return true;
}

// Needs m_head analysed. `from` is the first body line in `lines`: the parser's position after the
// head in Load, and 0 in MoveBodyToTree, whose lines contain no head.
void EMail2::ParseBody(const Lines& lines, Lines* taken, std::size_t from) {
    m_head.m_preamble.clear();
    m_parts.clear();
    MimeParser parser(lines, taken);
    parser.m_pos = from;
    if (m_head.m_multipart && !m_head.m_boundary.empty()) {
        // Without the empty line there is no body, and the mail has no parts.
        if (m_head.m_blankLine) parser.ParseParts(m_head, m_parts, 0);
        return;
    }
    // One leaf part. Without a Content-Type a body is plain text (RFC 2045);
    // a multipart body without usable boundary, or a head with two
    // Content-Types, is no text.
    MailPart part;
    std::vector<std::string> types;
    FindHeader(m_head, "Content-Type", types);
    if (!m_head.m_multipart && types.size() == 1 && !m_head.m_kinds.empty()) {
        part.m_kinds.push_back(m_head.m_kinds[0]);
    } else if (types.empty()) {
        part.m_kinds.push_back(kKindTextPlain);
    }
    // The leaf has no headers of its own, so the head's results are copied for the part operations
    // to find. Its m_blankLine stays unset, as the head already writes that line.
    part.m_hasBoundary = m_head.m_hasBoundary;
    part.m_charset = m_head.m_charset;
    part.m_encoding = m_head.m_encoding;
    parser.ParseLeaf(part);
    m_parts.push_back(std::move(part));
}

// Flat mode takes headers and body from the flat layer, otherwise both come from the tree in its
// current state, with changes to parts included.
void EMail2::ForEachLine(const std::function<void(std::string_view)>& emit) const {
    if (m_flat) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (const MailHeader& header : m_headers) ForEachPiece(MakeHeaderLine(header), emit);
        if (m_blankLine) emit({});
        Email::ForEachBodyLine(emit);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    EmitSink sink{emit};
    WriteTree(m_head, m_parts, -1, sink);
}

void EMail2::ForEachBodyLine(const std::function<void(std::string_view)>& emit) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    // Once the flat layer has its own body, the tree is ignored; until then the lines are the
    // source, not the changed parts.
    if (m_bodiesHeld) return Email::ForEachBodyLine(emit);
    EmitSink sink{emit};
    WriteSourceBody(m_head, m_parts, sink);
}

// Does nothing once a source exists, so after several changes it is still the first state that is
// kept. It is also skipped when the flat layer holds its own body, as nothing then reads the
// source from the tree.
void EMail2::KeepSource(MailPart& part) {
    if (m_bodiesHeld || part.m_source) return;
    Lines lines;
    LinesSink sink{lines};
    int counter = 0;
    // Written with sources on: if a child was changed earlier, the container's source gets the
    // child's original lines, not the changed ones.
    TreeWriter<LinesSink>(sink, -1, counter, true).Part(part);
    part.m_source = std::move(lines);
}

void EMail2::MoveBodyToFlatLayer() {
    std::vector<MailBody> bodies;
    // Each condition rules out something that would add lines beyond the body and tail, or a kept
    // source that must be used in place of the current body.
    const bool oneLeaf = m_head.m_preamble.empty() && m_parts.size() == 1 && m_parts[0].m_headers.empty() &&
                         !m_parts[0].m_blankLine && m_parts[0].m_preamble.empty() && m_parts[0].m_parts.empty() &&
                         m_parts[0].m_epilogue.empty() && !m_parts[0].m_source;
    if (oneLeaf) {
        // The body of a mail that is no multipart: its lines move as they are.
        bodies = std::move(m_parts[0].m_bodies);
        for (const std::string& line : m_parts[0].m_tail) bodies.emplace_back(std::string_view(line));
    } else {
        // Has to run while m_bodiesHeld is still false and the parts exist, since it reads the
        // tree through them.
        ForEachBodyLine([&](std::string_view line) { bodies.emplace_back(line); });
    }
    m_head.m_preamble.clear();
    m_parts.clear();
    m_treeMoved = true;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bodies = std::move(bodies);
    m_bodiesHeld = true;
}

// Parses the flat body again with the boundary and codes that m_head has now. The lines are a
// local copy, so the parser may move from them.
void EMail2::MoveBodyToTree() {
    Lines lines;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        lines.reserve(m_bodies.size());
        for (const MailBody& body : m_bodies) lines.push_back(body.GetLine());
        m_bodies.clear();
        m_bodies.shrink_to_fit();
        m_bodiesHeld = false;
    }
    ParseBody(lines, &lines, 0);
    m_treeMoved = false;
}

// The end line is added directly, because stuffing would turn it into "..". It is also written
// when the limit cut the mail short.
bool EMail2::GetMail(int limit, LineQueue& out) const {
    if (m_flat) return Email::GetMail(limit, out);
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    QueueSink sink{out};
    WriteTree(m_head, m_parts, limit, sink);
    out.emplace_back(".");
    return true;
}

int EMail2::ComputeSize() {
    if (m_flat) return Email::ComputeSize();
    std::size_t size = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        SizeSink sink;
        WriteTree(m_head, m_parts, -1, sink);
        // The 3 bytes are the end line "." with its line end. A header line of 4 characters, the
        // empty line and a body line ".x" give 6 + 2 + 5 + 3 = 16.
        size = sink.size + 3;
    }
    // Capped, since the size is kept as an int.
    SetSize(size > INT_MAX ? INT_MAX : static_cast<int>(size));
    return m_size;
}

void EMail2::SetFlat(bool flat) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        // If the flat layer already has a body of its own, the tree stays where it is and
        // m_treeMoved remains false, so leaving flat mode simply uses that tree again. Only a tree
        // that was moved is rebuilt.
        if (flat && !m_bodiesHeld) MoveBodyToFlatLayer();
        if (!flat && m_treeMoved) MoveBodyToTree();
        m_flat = flat;
    }
    // The two layers can give different sizes, so each switch measures again.
    ComputeSize();
}

// Returns false for a mail without Subject and adds none. With several, the prefix goes before the
// first value, and the later ones are dropped by ReplaceHeaderIn.
bool EMail2::AddSubjectPrefix(const std::string& prefix) {
    std::vector<std::string> values;
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        if (!FindHeader(m_head, "Subject", values)) return false;
    }
    return SetHeader(-1, "Subject", prefix + values[0]);
}

bool EMail2::FindHeader(const MailPartHead& block, std::string_view name, std::vector<std::string>& values) {
    return FindHeaderIn(block.m_headers, name, values);
}

bool EMail2::AppendHeaderLine(std::vector<MailHeader>& headers, const std::string& line) {
    if (headers.empty()) {
        headers.push_back(MailHeader::Bare(line));
    } else {
        headers.back().AppendLine(line);
    }
    return true;
}

bool EMail2::ContainsNoCase(std::string_view text, std::string_view pattern) {
    return UpperSingleByte(text).find(UpperSingleByte(pattern)) != std::string::npos;
}

bool EMail2::AnalyzeContentType(MailPartHead& block) {
    block.m_multipart = false;
    block.m_kinds.clear();
    block.m_hasBoundary = 0;
    block.m_boundary.clear();
    std::vector<std::string> values;
    FindHeader(block, "Content-Type", values);
    // With no Content-Type or more than one, the block stays without kind and is not treated as
    // multipart.
    if (values.size() != 1) return true;
    // The whole value is folded, the boundary included, which is why StartsWithBoundary folds the
    // lines it compares.
    const std::string s = UpperSingleByte(values[0]);
    auto has = [&](const char* text) { return s.find(text) != std::string::npos; };
    // Other multipart subtypes are not split: such a block is a leaf, and its inner delimiters are
    // body lines.
    if (!has("MULTIPART/ALTERNATIVE") && !has("MULTIPART/RELATED") && !has("MULTIPART/MIXED")) {
        block.m_kinds.push_back(has("TEXT/PLAIN")         ? kKindTextPlain
                                : has("TEXT/HTML")        ? kKindTextHtml
                                : has("APPLICATION/")     ? kKindApplication
                                                          : kKindOther);
        return true;
    }
    block.m_multipart = true;
    if (has("BOUNDARY")) {
        // Tells only that the word occurs; m_boundary can still be empty, and the parser tests
        // that one.
        block.m_hasBoundary = 1;
        block.m_boundary = ExtractBoundary(s);
    }
    const std::size_t plain = s.find("TEXT/PLAIN");
    const std::size_t html = s.find("TEXT/HTML");
    // Some mails name the types of their parts in the container's header. The order of appearance
    // is kept, as Inherit assigns the kinds by part index.
    if (plain != std::string::npos && html != std::string::npos) {
        if (plain < html) {
            block.m_kinds = {kKindTextPlain, kKindTextHtml};
        } else {
            block.m_kinds = {kKindTextHtml, kKindTextPlain};
        }
    }
    return true;
}

bool EMail2::AnalyzeCharset(MailPartHead& block) {
    block.m_charset = kCharsetNone;
    std::vector<std::string> values;
    FindHeader(block, "Content-Type", values);
    if (values.size() == 1) block.m_charset = CharsetCode(UpperSingleByte(values[0]));
    return true;
}

bool EMail2::AnalyzeEncoding(MailPartHead& block) {
    block.m_encoding = kEncodingNone;
    std::vector<std::string> values;
    FindHeader(block, "Content-Transfer-Encoding", values);
    if (values.size() == 1) block.m_encoding = EncodingCode(UpperSingleByte(values[0]));
    return true;
}

bool EMail2::AnalyzeDisposition(MailPartHead& block) {
    block.m_attachment = false;
    std::vector<std::string> values;
    FindHeader(block, "CONTENT-DISPOSITION", values);
    // The file name decides, not the disposition type: "inline; filename=a.txt" counts as an
    // attachment, a bare "attachment" does not.
    if (values.size() == 1 && ContainsNoCase(values[0], "FILENAME")) block.m_attachment = true;
    return true;
}

// Each step resets its own fields and reads only the block's headers, so it can be repeated after
// a header change. Values that came from Inherit are lost then.
void EMail2::Analyze(MailPartHead& block) {
    AnalyzeContentType(block);
    AnalyzeCharset(block);
    AnalyzeEncoding(block);
    AnalyzeDisposition(block);
}

bool EMail2::WriteHeaders(const std::vector<MailHeader>& headers, LineQueue& out) {
    QueueSink sink{out};
    for (const MailHeader& header : headers)
        ForEachPiece(MakeHeaderLine(header), [&](std::string_view piece) { sink(piece); });
    return true;
}

// Writes the part as it is now, changes included. `counter` has to start at the number of lines
// already written after the mail's header block.
bool EMail2::WritePart(int limit, const MailPart& part, int& counter, LineQueue& out) {
    QueueSink sink{out};
    TreeWriter<QueueSink> writer(sink, limit, counter);
    return writer.Part(part);
}

// --- part operations ---------------------------------------------------------

const MailPart* EMail2::FindPart(int i) const { return const_cast<EMail2*>(this)->FindPart(i); }

// Numbers in pre-order with one counter for the whole recursion: for A with children A1 and A2,
// followed by B, number 2 is A2 and 3 is B. The pointer holds only while m_parts is unchanged, so
// callers keep m_mimeLock while they use it.
MailPart* EMail2::FindPart(int i) {
    if (i < 0) return nullptr;
    int counter = 0;
    std::function<MailPart*(std::vector<MailPart>&)> walk = [&](std::vector<MailPart>& parts) -> MailPart* {
        for (MailPart& part : parts) {
            if (counter++ == i) return &part;
            if (MailPart* found = walk(part.m_parts)) return found;
        }
        return nullptr;
    };
    return walk(m_parts);
}

void EMail2::PartsChanged() { ComputeSize(); }

// Counts containers and closing delimiters too, to agree with FindPart. It is 0 while flat mode
// holds the tree's lines.
int EMail2::GetPartCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    std::function<int(const std::vector<MailPart>&)> count = [&](const std::vector<MailPart>& parts) {
        int n = 0;
        for (const MailPart& part : parts) n += 1 + count(part.m_parts);
        return n;
    };
    return count(m_parts);
}

bool EMail2::GetPart(int i, MailPart& part) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* found = FindPart(i);
    if (!found) return false;
    part = *found;
    return true;
}

bool EMail2::ReplacePart(int i, const MailPart& part) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        MailPart* found = FindPart(i);
        if (!found) return false;
        // Replacing a part by itself changes nothing, so no source is kept and the size stands.
        if (found == &part) return true;
        MailPart copy = part;  // the new part may be inside the one it replaces
        KeepSource(*found);
        // The source belongs to the place in the mail, not to the new content; one that the copy
        // brought along is overwritten.
        copy.m_source = std::move(found->m_source);
        *found = std::move(copy);
    }
    PartsChanged();
    return true;
}

int EMail2::GetPartKind(int i) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    return part && !part->m_kinds.empty() ? part->m_kinds[0] : 0;
}

int EMail2::GetPartEncoding(int i) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    return part ? part->m_encoding : 0;
}

bool EMail2::IsTextPart(int i) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    if (!part || part->m_kinds.empty() || part->m_attachment || part->m_multipart) return false;
    return part->m_kinds[0] == kKindTextPlain || part->m_kinds[0] == kKindTextHtml;
}

// Returns the kind itself when found, so a search for kind 0 gives 0 either way.
int EMail2::HasPartKind(int kind) const {
    const int count = GetPartCount();
    for (int i = 0; i < count; ++i)
        if (GetPartKind(i) == kind) return kind;
    return 0;
}

// Reads m_bodies only: the empty lines moved to m_tail are not returned, and SetPartLines leaves
// them in place behind the new lines.
bool EMail2::GetPartLines(int i, Lines& lines) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    if (!part) return false;
    lines.clear();
    lines.reserve(part->m_bodies.size());
    for (const MailBody& body : part->m_bodies) lines.push_back(body.GetLine());
    return true;
}

bool EMail2::SetPartLines(int i, const Lines& lines) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        MailPart* part = FindPart(i);
        if (!part) return false;
        KeepSource(*part);
        part->m_bodies.clear();
        try {
            part->m_bodies.reserve(lines.size());
            for (const std::string& line : lines) part->m_bodies.emplace_back(line);
        } catch (const std::bad_alloc&) {
            // The entries made so far stay.
        }
    }
    PartsChanged();
    return true;
}

std::string EMail2::GetPartDeclaredCharset(int i) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    if (!part) return {};
    std::vector<std::string> values;
    if (FindHeaderIn(part->m_headers, "Content-Type", values)) return CharsetParameter(values.front());
    // A part of a multipart mail without a Content-Type gives an empty string here, even if its
    // m_charset was inherited from the container.
    return m_head.m_multipart ? std::string() : DeclaredCharset(m_head.m_headers);
}

// These fields are separate from the m_source that KeepSource fills. The tree writers do not read
// them, so the size needs no update.
bool EMail2::SetPartSource(int i, const std::string& charset, const Lines& source) {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    MailPart* part = FindPart(i);
    if (!part) return false;
    part->m_textCharset = charset;
    part->m_sourceLines = source;
    return true;
}

bool EMail2::GetPartSource(int i, std::string& charset, Lines& source) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    if (!part) return false;
    charset = part->m_textCharset;
    source = part->m_sourceLines;
    return true;
}

// Hands out the entries as stored, prefix and text apart, where GetPartLines joins them.
bool EMail2::GetPartBodies(int i, std::vector<MailBody>& bodies) const {
    std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
    const MailPart* part = FindPart(i);
    if (!part) return false;
    bodies = part->m_bodies;
    return true;
}

bool EMail2::SetHeader(int i, const std::string& name, const std::string& value) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_mimeLock);
        MailPart* part = i < 0 ? nullptr : FindPart(i);
        MailPartHead* target = i < 0 ? &m_head : part;
        if (!target) return false;
        // The head needs no source, as the flat layer takes only body lines from the tree. The
        // existing parts are not parsed again, even when the head's Content-Type changes.
        if (part) KeepSource(*part);
        ReplaceHeaderIn(target->m_headers, name, value);
        Analyze(*target);
    }
    PartsChanged();
    return true;
}

}  // namespace mv::mail
