/*
 * Decides which charset the text of a mail is in, converts its lines to and from UTF-8, and picks
 * a charset that can hold the text when it is written again. A declared label is brought to one
 * canonical spelling and weighed against the bytes; the line functions compare names exactly, so
 * they need that spelling. JIS goes through Shift_JIS and the Japanese converter, UTF-8 is checked
 * directly, and other charsets go through iconv. Each line is converted by itself, and no state is
 * kept between calls.
 */
#include "mailproxy/mail/mail_charsets.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "mailproxy/mail/email.h"
#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/mail/mail_text.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

constexpr const char* kUtf8 = "utf-8";
constexpr const char* kJis = "iso-2022-jp";
constexpr const char* kShiftJis = "shift_jis";
constexpr const char* kAscii = "us-ascii";
constexpr const char* kWestern = "windows-1252";

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Changes ASCII letters only, whatever the locale, and keeps the length, so offsets found in
    // the copy hold in the original too.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::string CanonicalCharset(std::string_view name) {
    const std::string lower = Lower(name);
    for (const char* alias : {"shift_jis", "shift-jis", "x-sjis", "sjis", "ms_kanji", "csshiftjis", "windows-31j",
                              "cp932", "x-ms-cp932"}) {
        if (lower == alias) return kShiftJis;
    }
    if (lower == "csiso2022jp") return kJis;
    if (lower == "utf8") return kUtf8;
    if (lower == "ascii" || lower == "us") return kAscii;
    if (lower == "latin1" || lower == "iso8859-1" || lower == "iso_8859-1") return "iso-8859-1";
    if (lower == "x-euc-jp" || lower == "x-euc") return "euc-jp";
    return lower;
}

namespace {

// The converter's name of a charset; Western mail labelled Latin-1 or ASCII
// is read the way mail programs read it, as the Western code page.
std::string IconvName(const std::string& charset) {
    if (charset == kShiftJis) return "CP932";
    if (charset == "iso-8859-1" || charset == kAscii || charset == kWestern) return "CP1252";
    if (charset == "euc-jp") return "EUC-JP-MS";
    return charset;
}

struct IconvHandle {
    explicit IconvHandle(const std::string& to, const std::string& from) : cd(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        // iconv_open reports failure as -1, which must not be closed. Copying is barred because
        // two handles would close the same descriptor.
        if (ok()) iconv_close(cd);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd;
};

bool Known(const std::string& charset) {
    // These two need no probe, since the line functions handle them without iconv.
    if (charset == kJis || charset == kUtf8) return true;
    return IconvHandle("UTF-8", IconvName(charset)).ok();
}

// An escape byte passes here, so callers that must notice JIS look for 0x1B themselves.
bool IsSevenBit(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The text through iconv. Undefined input bytes become U+FFFD (or, in the
// Western code page, the control of the same number) when `lenient`;
// otherwise they fail the conversion.
bool Convert(const std::string& to, const std::string& from, std::string_view text, bool lenient, std::string& out) {
    // A strict failure leaves out untouched, while a lenient run fills it and still answers false
    // if anything was replaced.
    IconvHandle handle(to, from);
    if (!handle.ok()) return false;
    std::string result;
    bool exact = true;
    char* in = const_cast<char*>(text.data());
    std::size_t left = text.size();
    char buffer[4096];
    while (left > 0) {
        char* next = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(handle.cd, &in, &left, &next, &room);
        result.append(buffer, static_cast<std::size_t>(next - buffer));
        if (done != static_cast<std::size_t>(-1)) continue;
        // The buffer is full: its bytes are already in result, and in and left have moved on, so
        // the next round continues with a fresh buffer.
        if (errno == E2BIG) continue;
        if (!lenient) return false;
        exact = false;
        // One byte is replaced and skipped, then reading starts again at the next. For CP1252 an
        // undefined 0x81 becomes U+0081; elsewhere a bad byte becomes U+FFFD. A character cut off
        // at the end is handled the same way.
        const auto byte = static_cast<unsigned char>(*in);
        result += from == "CP1252" && byte >= 0x80 && byte < 0xA0 ? ToNarrow(std::u16string(1, byte), CP_UTF8)
                                                                    : "\xEF\xBF\xBD";
        ++in;
        --left;
    }
    char* next = buffer;
    std::size_t room = sizeof buffer;
    // A call without input writes what a stateful charset needs to return to its initial state;
    // without it the next line could be read in the wrong set.
    if (iconv(handle.cd, nullptr, nullptr, &next, &room) != static_cast<std::size_t>(-1))
        result.append(buffer, static_cast<std::size_t>(next - buffer));
    out = std::move(result);
    return exact;
}

// The gap from 0x85 to 0x87 leaves out rows 9 to 14: (0x85 - 0x70) * 2 - 1 = 0x29 is row 9, and
// 0x87 ends at 0x2E, row 14.
bool IsJisX0208Lead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x84) || (byte >= 0x88 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xEA);
}

// Shift_JIS that 7-bit JIS can carry: ASCII and JIS X 0208, no half-width
// katakana and none of the vendors' extra rows.
bool FitsJis(std::string_view sjis) {
    for (std::size_t at = 0; at < sjis.size(); ++at) {
        const auto byte = static_cast<unsigned char>(sjis[at]);
        if (byte < 0x80) continue;
        if (!IsJisX0208Lead(byte) || at + 1 >= sjis.size()) return false;
        // The trail is skipped unread, as it may have the value of a katakana byte.
        ++at;
    }
    return true;
}

}  // namespace

std::string CharsetParameter(std::string_view contentType) {
    const std::string lower = Lower(contentType);
    std::size_t at = lower.find("charset");
    while (at != std::string::npos) {
        // The word must be followed by an equals sign, blanks allowed; otherwise the search goes
        // on to the next one. Charset = "UTF-8" gives utf-8.
        std::size_t p = at + 7;
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t')) ++p;
        if (p < lower.size() && lower[p] == '=') {
            ++p;
            while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t')) ++p;
            if (p < lower.size() && lower[p] == '"') {
                const std::size_t end = lower.find('"', p + 1);
                return lower.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1);
            }
            const std::size_t end = lower.find_first_of(" \t;\r\n", p);
            return lower.substr(p, end == std::string::npos ? std::string::npos : end - p);
        }
        at = lower.find("charset", at + 7);
    }
    return {};
}

std::string DeclaredCharset(const std::vector<MailHeader>& headers) {
    std::vector<std::string> values;
    if (!FindHeaderIn(headers, "Content-Type", values)) return {};
    return CharsetParameter(values.front());
}

std::string TextCharset(const Lines& lines, const std::string& declared) {
    // A known label wins even over bytes that do not fit it, apart from the ASCII case below; the
    // later checks are for text with no usable label.
    const std::string named = CanonicalCharset(declared);
    bool sevenBit = true;
    bool escapes = false;
    bool utf8 = true;
    std::string joined;
    for (const std::string& line : lines) {
        if (!IsSevenBit(line)) {
            sevenBit = false;
            std::u16string wide;
            if (utf8 && !TryToWide(line, CP_UTF8, wide)) utf8 = false;
        }
        if (line.find("\x1B$") != std::string::npos) escapes = true;
        joined += line;
        joined += '\n';
    }
    // A label that says ASCII is no help once there are 8-bit bytes.
    if (!named.empty() && Known(named) && !(named == kAscii && !sevenBit)) return named;
    if (escapes && sevenBit) return kJis;
    if (sevenBit) return kAscii;
    if (utf8) return kUtf8;
    JapaneseCodeConverter converter;
    MailCodeType type = DetectFirst;
    if (converter.DetectCodeType(StringToBytes(joined), type)) {
        std::string probe;
        // The guess stands only if the whole text converts strictly. In Z 0xFC r, the bytes 0xFC
        // 0x72 count as an EUC-JP pair, but iconv rejects them, so the text ends up as
        // windows-1252.
        if (type == EucText && Convert("UTF-8", IconvName("euc-jp"), joined, false, probe)) return "euc-jp";
        if (type == SjisText && Convert("UTF-8", "CP932", joined, false, probe)) return kShiftJis;
        if (type == JisText) return kJis;
    }
    return kWestern;
}

// True means an exact reading. On false the text is still filled as far as it could be read,
// except when iconv does not have the charset, which leaves utf8 untouched.
bool LineToUtf8(const std::string& line, const std::string& charset, std::string& utf8) {
    if (IsSevenBit(line) && line.find('\x1B') == std::string::npos) {
        utf8 = line;
        return true;
    }
    if (charset == kUtf8) {
        std::u16string wide;
        if (TryToWide(line, CP_UTF8, wide)) {
            utf8 = line;
            return true;
        }
        utf8 = ToNarrow(ToWide(line, CP_UTF8), CP_UTF8);
        return false;
    }
    if (charset == kJis) {
        // The system's own JIS converter, then Shift_JIS as code page 932.
        Bytes sjis;
        JapaneseCodeConverter().ToShiftJIS(StringToBytes(line), sjis, JisText);
        std::u16string wide;
        const std::string narrow = BytesToString(sjis);
        if (TryToWide(narrow, 932, wide)) {
            utf8 = ToNarrow(wide, CP_UTF8);
            return true;
        }
        utf8 = ToNarrow(ToWide(narrow, 932), CP_UTF8);
        return false;
    }
    return Convert("UTF-8", IconvName(charset), line, true, utf8);
}

// All or nothing: out is written only when the whole line fits the charset.
bool LineFromUtf8(const std::string& utf8, const std::string& charset, std::string& out) {
    if (charset == kUtf8) {
        out = utf8;
        return true;
    }
    if (IsSevenBit(utf8) && utf8.find('\x1B') == std::string::npos) {
        out = utf8;
        return true;
    }
    if (charset == kAscii) return false;
    std::u16string wide;
    if (!TryToWide(utf8, CP_UTF8, wide)) return false;
    if (charset == kJis) {
        std::string sjis;
        // FitsJis has to come before the conversion: ToJISFromString widens half-width katakana,
        // which would change the text without reporting it.
        if (!TryToNarrow(wide, 932, sjis) || !FitsJis(sjis)) return false;
        Bytes jis;
        if (!JapaneseCodeConverter().ToJISFromString(sjis, jis, SjisText)) return false;
        out = BytesToString(jis);
        return true;
    }
    // Through the converter's own name: a Western label may not take what
    // only the Western code page has.
    const std::string name = charset == "iso-8859-1" ? "ISO-8859-1" : IconvName(charset);
    std::string converted;
    if (!Convert(name, "UTF-8", utf8, false, converted)) return false;
    out = std::move(converted);
    return true;
}

std::string OutputCharset(const std::string& source, const Lines& utf8Lines) {
    const auto holds = [&](const std::string& charset) {
        std::string scratch;
        for (const std::string& line : utf8Lines)
            if (!LineFromUtf8(line, charset, scratch)) return false;
        return true;
    };
    // One line that does not fit rules a charset out for the whole text. With no source charset,
    // lines of plain ASCII give iso-2022-jp, which holds them unchanged.
    if (!source.empty() && holds(source)) return source;
    if (source != kJis && holds(kJis)) return kJis;
    return kUtf8;
}

namespace {

// A line of a 7-bit JIS text that leaves it in a two-byte or kana set (not
// ASCII, not JIS-Roman): the next line, ours or the sender's, would be read
// in that set.
bool EndsOutsideAscii(const std::string& line) {
    // The last escape decides: a line that ends after ESC $ B and kanji needs a return, one that
    // ends after ESC ( B does not.
    const std::size_t escape = line.rfind('\x1b');
    return escape != std::string::npos && line.compare(escape, 3, "\x1b(B") != 0 &&
           line.compare(escape, 3, "\x1b(J") != 0;
}

}  // namespace

bool EncodeTextLines(const Lines& utf8Lines, const std::string& charset, const std::string& sourceCharset,
                     const Lines& decoded, const Lines& source, Lines& out) {
    // Both lists must run in parallel, each source line beside its own UTF-8 form; if the counts
    // differ nothing is reused.
    const bool sameCharset = charset == sourceCharset && decoded.size() == source.size();
    // The source lines come back in their order, with new lines between them.
    std::size_t next = 0;
    for (const std::string& line : utf8Lines) {
        // An unchanged line goes out with its original bytes. With A and B decoded, the lines A,
        // x, B send source A, an encoded x and source B. If A were removed, next would stay at A
        // and B would be encoded afresh.
        if (sameCharset && next < decoded.size() && decoded[next] == line) {
            out.push_back(source[next++]);
            // Every line of such a text ends in ASCII; a sender's that does not gets the return.
            if (charset == kJis && EndsOutsideAscii(out.back())) out.back() += "\x1b(B";
            continue;
        }
        std::string encoded;
        // Lines already written stay in out on failure.
        if (!LineFromUtf8(line, charset, encoded)) return false;
        out.push_back(std::move(encoded));
    }
    return true;
}

std::string WithMetaCharset(const std::string& line, const std::string& charset) {
    std::string out = line;
    std::string lower = Lower(line);
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const auto isValueChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
    };
    for (std::size_t at = lower.find("<meta"); at != std::string::npos; at = lower.find("<meta", at + 1)) {
        for (std::size_t c = lower.find("charset", at); c != std::string::npos;) {
            // Worked out anew each time, as a replacement moves the closing bracket: us-ascii to
            // utf-8 shortens the line by 3. An unclosed tag runs to the end of the line.
            const std::size_t end = std::min(lower.find('>', at), lower.size());
            if (c >= end) break;
            std::size_t j = c + 7;
            while (j < end && isBlank(lower[j])) ++j;
            if (j < end && lower[j] == '=') {
                ++j;
                while (j < end && (isBlank(lower[j]) || lower[j] == '"' || lower[j] == '\'')) ++j;
                std::size_t v = j;
                while (v < end && isValueChar(lower[v])) ++v;
                if (v > j) {
                    out.replace(j, v - j, charset);
                    lower.replace(j, v - j, charset);
                }
            }
            c = lower.find("charset", c + 7);
        }
    }
    return out;
}

bool HasEightBitBytes(const Lines& lines) {
    for (const std::string& line : lines)
        if (!IsSevenBit(line)) return true;
    return false;
}

// Counts bytes as in Shift_JIS: an ASCII letter, a half-width katakana and a surrogate pair make 1
// + 1 + 2 = 4. A character that code page 932 lacks counts 2 from U+1100 up and 1 below it.
std::size_t ShiftJisWidth(std::string_view utf8) {
    const std::u16string wide = ToWide(utf8, CP_UTF8);
    std::size_t width = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F)) {
            ++width;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            ++i;
            width += 2;
            continue;
        }
        std::string narrow;
        width += TryToNarrow(std::u16string_view(&wide[i], 1), 932, narrow) ? narrow.size() : c >= 0x1100 ? 2 : 1;
    }
    return width;
}

}  // namespace mv::mail
