/*
 * Holds a mail as parsed headers and body lines, and turns it back into the dot-stuffed lines of a
 * POP3 reply. Loading splits the lines at the first blank one, classifies the content type and
 * encoding, and computes the size sent on the wire. Changes to headers or body go through setters
 * that refresh these derived values. The lock is recursive because the methods call one another
 * while holding it.
 */
#include "mailproxy/mail/email.h"

#include <atomic>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <ctime>

#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/mail/mail_text.h"
#include "mailproxy/mail/md5_digest.h"

namespace mv::mail {
namespace {

// Sizes are summed as size_t and saturate at INT_MAX rather than turning negative.
int ClampSize(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

// Expects upper-cased text, as AnalyzeContentType passes; the first match in this order wins.
int CharsetCode(std::string_view s) {
    if (s.find("CHARSET=ISO-2022-JP") != std::string_view::npos) return kCharsetIso2022Jp;
    if (s.find("CHARSET=ISO-8859-1") != std::string_view::npos) return kCharsetIso8859_1;
    if (s.find("CHARSET=US-ASCII") != std::string_view::npos) return kCharsetUsAscii;
    if (s.find("CHARSET=SHIFT_JIS") != std::string_view::npos) return kCharsetShiftJis;
    return kCharsetNone;
}

int EncodingCode(std::string_view s) {
    if (s.find("7BIT") != std::string_view::npos) return kEncoding7Bit;
    if (s.find("BASE64") != std::string_view::npos) return kEncodingBase64;
    if (s.find("QUOTED-PRINTABLE") != std::string_view::npos) return kEncodingQuotedPrintable;
    return kEncodingNone;
}

// Appends to values without clearing them, one entry for each header of that name, in mail order.
// Bare lines are skipped.
bool FindHeaderIn(const std::vector<MailHeader>& headers, std::string_view name, std::vector<std::string>& values) {
    bool found = false;
    for (const MailHeader& header : headers) {
        if (!header.m_bare && EqualsIgnoreCase(header.m_name, name)) {
            values.push_back(header.m_value);
            found = true;
        }
    }
    return found;
}

// The new header takes the place of the first match and later duplicates are dropped; without a
// match it goes to the end. Setting Subject to C in "Subject: A, To, Subject: B" leaves "Subject:
// C, To".
void ReplaceHeaderIn(std::vector<MailHeader>& headers, const std::string& name, const std::string& value) {
    MailHeader replacement;
    replacement.m_name = name;
    replacement.m_value = value;
    std::vector<MailHeader> rebuilt;
    rebuilt.reserve(headers.size() + 1);
    bool replaced = false;
    for (MailHeader& header : headers) {
        if (header.m_bare || !EqualsIgnoreCase(header.m_name, name)) {
            rebuilt.push_back(std::move(header));
        } else if (!replaced) {
            rebuilt.push_back(replacement);
            replaced = true;
        }
    }
    if (!replaced) rebuilt.push_back(std::move(replacement));
    headers = std::move(rebuilt);
}

std::string MakeUniqueId(const void* object) {
    // The address alone repeats when a freed mail's memory is reused within
    // one second; the sequence number keeps such ids apart.
    static std::atomic<unsigned long long> sequence{0};
    char text[128] = {};
    std::snprintf(text, sizeof text, "%lu.%" PRIdPTR ".%llu", static_cast<unsigned long>(std::time(nullptr)),
                  reinterpret_cast<std::intptr_t>(object), sequence.fetch_add(1) + 1);
    // 32 hex digits and a terminator.
    char digits[33] = {};
    HexDigest(text, digits);
    return std::string(digits, 32);
}

Email::Email(const Email& other) { *this = other; }

// Only the source is locked, since no other thread can know the new object yet; the mutex itself
// is not moved.
Email::Email(Email&& other) noexcept {
    std::lock_guard<std::recursive_mutex> guard(other.m_lock);
    m_headers = std::move(other.m_headers);
    m_blankLine = other.m_blankLine;
    m_bodies = std::move(other.m_bodies);
    m_bodiesHeld = other.m_bodiesHeld;
    m_kind = other.m_kind;
    m_charset = other.m_charset;
    m_encoding = other.m_encoding;
    m_size = other.m_size;
    m_uid = std::move(other.m_uid);
    m_textCharset = std::move(other.m_textCharset);
    m_sourceLines = std::move(other.m_sourceLines);
}

Email& Email::operator=(const Email& other) {
    if (this == &other) return *this;
    // Takes both locks with deadlock avoidance, so two mails may be assigned to each other at the
    // same time. The copy keeps the source's unique id.
    std::scoped_lock guard(m_lock, other.m_lock);
    m_headers = other.m_headers;
    m_blankLine = other.m_blankLine;
    m_bodies = other.m_bodies;
    m_bodiesHeld = other.m_bodiesHeld;
    m_kind = other.m_kind;
    m_charset = other.m_charset;
    m_encoding = other.m_encoding;
    m_size = other.m_size;
    m_uid = other.m_uid;
    m_textCharset = other.m_textCharset;
    m_sourceLines = other.m_sourceLines;
    return *this;
}

// Returns the index of the first body line: "Subject: a", "", "Hi" gives 2. Without a blank line
// it returns lines.size(), which leaves no body.
std::size_t Email::SetHeaderBlock(const Lines& lines) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_headers.clear();
    m_blankLine = false;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            m_blankLine = true;
            ++i;
            break;
        }
        MailHeader header;
        if (header.Parse(line)) {
            m_headers.push_back(std::move(header));
        } else if (m_headers.empty()) {
            m_headers.push_back(MailHeader::Bare(line));
        } else {
            // A line that does not parse as a header is attached to the one before it; at the very
            // start it is kept as a bare line.
            m_headers.back().AppendLine(line);
        }
    }
    AnalyzeContentType();
    m_uid = MakeUniqueId(this);
    return i;
}

bool Email::SetMail(const Lines& lines) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bodies.clear();
        std::size_t i = SetHeaderBlock(lines);
        m_bodies.reserve(lines.size() - i);
        for (; i < lines.size(); ++i) m_bodies.emplace_back(lines[i]);
        m_bodiesHeld = true;
    }
    // The qualified call uses this class's own count, whatever a derived class might override.
    Email::ComputeSize();
    return true;
}

// Appends to out. A negative limit sends the whole body; 0 sends just the headers, the blank line
// if there was one, and the final dot.
bool Email::GetMail(int limit, LineQueue& out) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const MailHeader& header : m_headers)
        ForEachPiece(MakeHeaderLine(header), [&](std::string_view piece) { AppendStuffed(out, std::string(piece)); });
    if (m_blankLine) out.emplace_back();
    int written = 0;
    for (const MailBody& body : m_bodies) {
        if (limit >= 0 && written >= limit) break;
        AppendStuffed(out, body.GetLine());
        ++written;
    }
    // Added without stuffing, because a lone dot marks the end of the reply.
    out.emplace_back(".");
    return true;
}

void Email::AnalyzeContentType() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_kind = kFlatKindOther;
    m_charset = kCharsetNone;
    m_encoding = kEncodingNone;
    std::vector<std::string> values;
    FindHeader("Content-Type", values);
    // A repeated header is treated like a missing one, leaving the defaults.
    if (values.size() == 1) {
        const std::string s = UpperSingleByte(values[0]);
        const std::size_t p = s.find("TEXT/PLAIN");
        const std::size_t m = s.find("MULTIPART/MIXED");
        // The type must begin within a span as long as its own name (10 and 15 characters), so a
        // match later in the parameters does not count.
        if (p != std::string::npos && p < 10) {
            m_kind = kFlatKindTextPlain;
        } else if (m != std::string::npos && m < 15) {
            m_kind = kFlatKindMultipartMixed;
        }
        m_charset = CharsetCode(s);
    }
    // FindHeader appends, so the Content-Type value has to go first.
    values.clear();
    FindHeader("Content-Transfer-Encoding", values);
    if (values.size() == 1) m_encoding = EncodingCode(UpperSingleByte(values[0]));
}

// Takes no lock; callers hold m_lock while the headers are searched.
bool Email::FindHeader(std::string_view name, std::vector<std::string>& values) const {
    return FindHeaderIn(m_headers, name, values);
}

bool Email::SetHeader(const std::string& name, const std::string& value) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        ReplaceHeaderIn(m_headers, name, value);
        // The header just set may be one of those that decide kind, charset or encoding.
        AnalyzeContentType();
    }
    ComputeSize();
    return true;
}

bool Email::AddSubjectPrefix(const std::string& prefix) {
    std::vector<std::string> values;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!FindHeader("Subject", values)) return false;
    }
    // The first Subject is used, and SetHeader folds duplicates into it.
    return SetHeader("Subject", prefix + values[0]);
}

// Runs emit under the lock with a view that may refer to a temporary, so a callback must copy what
// it wants to keep.
void Email::ForEachBodyLine(const std::function<void(std::string_view)>& emit) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const MailBody& body : m_bodies) {
        if (body.m_prefix.empty()) {
            emit(body.m_text);
        } else {
            emit(body.GetLine());
        }
    }
}

bool Email::GetBodies(std::vector<MailBody>& bodies) const {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Held entries are copied with their prefixes; otherwise plain entries are built from the
        // emitted lines.
        if (m_bodiesHeld) {
            bodies = m_bodies;
            return true;
        }
    }
    bodies.clear();
    ForEachBodyLine([&](std::string_view line) { bodies.emplace_back(line); });
    return true;
}

bool Email::GetBodyLines(Lines& lines) const {
    lines.clear();
    ForEachBodyLine([&](std::string_view line) { lines.emplace_back(line); });
    return true;
}

bool Email::SetBodyLines(const Lines& lines) {
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bodies.clear();
        try {
            m_bodies.reserve(lines.size());
            for (const std::string& line : lines) m_bodies.emplace_back(line);
        } catch (const std::bad_alloc&) {
            // The entries made so far stay.
        }
        m_bodiesHeld = true;
    }
    ComputeSize();
    return true;
}

int Email::GetHeaderSize() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::size_t size = 0;
    for (const MailHeader& header : m_headers) size += HeaderWireSize(header);
    return ClampSize(size);
}

int Email::GetBodySize() const {
    std::size_t size = 0;
    // Two octets for CR LF: "Hi" counts 4. Stuffing dots are left out here, unlike in ComputeSize.
    ForEachBodyLine([&](std::string_view line) { size += line.size() + 2; });
    return ClampSize(size);
}

// Must agree with what GetMail writes. Beyond the headers, a blank line and the body "Hi", ".x"
// give 2 + 4 + 5 + 3 = 14, the 5 including one stuffing dot.
int Email::ComputeSize() {
    std::size_t size = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Header lines are stuffed too: a first line that is no header may begin with ".".
        for (const MailHeader& header : m_headers) {
            size += HeaderWireSize(header);
            ForEachPiece(MakeHeaderLine(header), [&](std::string_view piece) {
                if (!piece.empty() && piece[0] == '.') ++size;
            });
        }
        if (m_blankLine) size += 2;
        for (const MailBody& body : m_bodies) {
            size += body.Length() + 2;
            // The prefix comes first on the line, so it decides whether a dot is stuffed.
            const std::string& first = body.m_prefix.empty() ? body.m_text : body.m_prefix;
            if (!first.empty() && first[0] == '.') ++size;
        }
        // The closing dot with its CR LF.
        size += 3;
    }
    SetSize(ClampSize(size));
    return m_size;
}

void Email::SetSize(int size) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_size = size;
}

int Email::GetDoubleByteSize() const {
    JapaneseCodeConverter converter;
    long long pairs = 0;
    ForEachBodyLine([&](std::string_view line) {
        int count = 0;
        // Lines the converter cannot count add nothing.
        if (converter.CountShiftJISPairsInString(std::string(line), count)) pairs += count;
    });
    const long long size = 2 * pairs;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

bool Email::GetEnglishRate(int& rate) const {
    const long long b = GetBodySize();
    const long long d = GetDoubleByteSize();
    // The percentage of body octets outside double-byte pairs, line ends included: one line of 4
    // pairs has b = 10 and d = 8, giving 20. An empty body gives 0, avoiding a division by zero.
    rate = b == 0 ? 0 : static_cast<int>(((b - d) * 100) / b);
    return true;
}

}  // namespace mv::mail
