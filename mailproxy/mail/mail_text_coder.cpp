#include "mailproxy/mail/mail_text_coder.h"

#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/mail/mail_text.h"
#include "mailproxy/mail/transfer_coders.h"

namespace mv::mail {
namespace {

// Shift_JIS with full-width katakana from any Japanese code; false when
// nothing comes out.
bool ToWideShiftJis(const Bytes& source, Bytes& out) {
    JapaneseCodeConverter converter;
    Bytes sjis;
    if (!converter.ToShiftJIS(source, sjis) || sjis.empty()) return false;
    return converter.WidenKana(sjis, out) && !out.empty();
}

bool ToJisLine(const std::string& line, Bytes& out) {
    JapaneseCodeConverter converter;
    return converter.ToJISFromString(line, out) && !out.empty();
}

bool IsJapaneseCharset(const std::string& name) {
    return EqualsIgnoreCase(name, "ISO-2022-JP") || EqualsIgnoreCase(name, "euc-jp") ||
           EqualsIgnoreCase(name, "shift_jis");
}

std::string DecodeWord(const std::string& charset, const std::string& encoding, const std::string& text) {
    Bytes decoded;
    if (!encoding.empty() && encoding[0] == 'B') {
        MailBase64Coder().Decode(StringToBytes(text), decoded);
    } else if (!encoding.empty() && encoding[0] == 'Q') {
        // RFC 2047: an underscore in a Q word stands for a blank.
        std::string blanks = text;
        for (char& c : blanks)
            if (c == '_') c = ' ';
        MailQuotedPrintableCoder().Decode(blanks, decoded);
    } else {
        decoded = StringToBytes(text);
    }
    if (IsJapaneseCharset(charset)) {
        Bytes wide;
        if (ToWideShiftJis(decoded, wide)) return BytesToString(wide);
    }
    return BytesToString(decoded);
}

// The mail's body lines replaced by their transform; false when the
// transform or the replacement fails, or anything throws.
template <typename Transform>
bool ReplaceBody(Email& mail, Transform transform) {
    try {
        Lines lines;
        mail.GetBodyLines(lines);
        Lines out;
        return transform(lines, out) && mail.SetBodyLines(out);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool MailTextCoder::DecodeHeaderText(const std::string& text, std::string& out) const {
    enum class Phase { Text, Charset, Encoding, Encoded } phase = Phase::Text;
    std::string pending, charset, encoding, result;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        switch (phase) {
        case Phase::Text:
            if (c == '=' && next == '?') {
                result += pending;
                pending.clear();
                charset.clear();
                encoding.clear();
                phase = Phase::Charset;
                ++i;
            } else if (c == '\r' && next == '\n') {
                ++i;
                if (i + 1 < n && text[i + 1] == '\t') ++i;
            } else {
                pending += c;
            }
            break;
        case Phase::Charset:
            if (c == '?') {
                phase = Phase::Encoding;
            } else {
                charset += c;
            }
            break;
        case Phase::Encoding:
            if (c == '?') {
                phase = Phase::Encoded;
            } else {
                encoding += c;
            }
            break;
        case Phase::Encoded:
            if (c == '?' && next == '=') {
                if (!pending.empty()) result += DecodeWord(charset, encoding, pending);
                pending.clear();
                phase = Phase::Text;
                ++i;
            } else {
                pending += c;
            }
            break;
        }
    }
    result += pending;
    out = std::move(result);
    return true;
}

bool MailTextCoder::DecodeLines(int encoding, const Lines& lines, Lines& out) const {
    if (encoding == kEncodingBase64) return DecodeBase64BodyLines(lines, out);
    if (encoding == kEncodingQuotedPrintable) return DecodeQuotedPrintableBodyLines(lines, out);
    return DecodePlainBodyLines(lines, out);
}

bool MailTextCoder::EncodeLines(int encoding, const Lines& lines, Lines& out) const {
    if (encoding == kEncodingBase64) return EncodeBase64BodyLines(lines, out);
    if (encoding == kEncodingQuotedPrintable) return EncodeQuotedPrintableBodyLines(lines, out);
    return EncodePlainBodyLines(lines, out);
}

bool MailTextCoder::DecodeBodyLines(const Email& mail, Lines& out) const {
    Lines lines;
    mail.GetBodyLines(lines);
    return DecodeLines(mail.m_encoding, lines, out);
}

bool MailTextCoder::DecodeBase64BodyLines(const Lines& lines, Lines& out) const {
    std::string joined;
    for (const std::string& line : lines) joined += line;
    Bytes decoded;
    MailBase64Coder().Decode(StringToBytes(joined), decoded);
    Bytes text;
    if (!ToWideShiftJis(decoded, text)) return false;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.push_back(std::move(current));
            current.clear();
            ++i;
        } else if (c == '\n') {
            out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return true;
}

bool MailTextCoder::DecodeQuotedPrintableBodyLines(const Lines& lines, Lines& out) const {
    Lines joined;
    std::string pending;
    bool open = false;
    for (const std::string& line : lines) {
        if (!line.empty() && line.back() == '=') {
            pending.append(line, 0, line.size() - 1);
            open = true;
        } else {
            pending += line;
            joined.push_back(std::move(pending));
            pending.clear();
            open = false;
        }
    }
    if (open) joined.push_back(std::move(pending));
    for (const std::string& line : joined) {
        if (line.empty()) {
            out.emplace_back();
            continue;
        }
        Bytes decoded;
        MailQuotedPrintableCoder().Decode(line, decoded);
        Bytes text;
        if (!ToWideShiftJis(decoded, text)) return false;
        out.push_back(BytesToString(text));
    }
    return true;
}

bool MailTextCoder::DecodePlainBodyLines(const Lines& lines, Lines& out) const {
    for (const std::string& line : lines) {
        Bytes text;
        // Plain 7-bit lines come out of the conversion as they went in.
        if (IsPlainSevenBit(line) || !ToWideShiftJis(StringToBytes(line), text)) {
            out.push_back(line);
        } else {
            out.push_back(BytesToString(text));
        }
    }
    return true;
}

bool MailTextCoder::EncodePlainBodyLines(const Lines& lines, Lines& out) const {
    out.reserve(out.size() + lines.size());
    for (const std::string& line : lines) {
        if (IsPlainSevenBit(line)) {
            out.push_back(line);
            continue;
        }
        Bytes jis;
        if (!ToJisLine(line, jis)) return false;
        out.push_back(BytesToString(jis));
    }
    return true;
}

bool MailTextCoder::EncodeQuotedPrintableBodyLines(const Lines& lines, Lines& out) const {
    for (const std::string& line : lines) {
        if (line.empty()) {
            out.emplace_back();
            continue;
        }
        Bytes jis;
        if (!ToJisLine(line, jis)) return false;
        Bytes encoded;
        MailQuotedPrintableCoder().Encode(jis, encoded);
        const std::string text = BytesToString(encoded);
        std::size_t start = 0;
        for (std::size_t at = text.find("=\r\n"); at != std::string::npos; at = text.find("=\r\n", start)) {
            out.push_back(text.substr(start, at + 1 - start));
            start = at + 3;
        }
        out.push_back(text.substr(start));
    }
    return true;
}

bool MailTextCoder::EncodeBase64BodyLines(const Lines& lines, Lines& out) const {
    Bytes joined;
    for (const std::string& line : lines) {
        if (!line.empty()) {
            Bytes jis;
            if (!ToJisLine(line, jis)) return false;
            joined.insert(joined.end(), jis.begin(), jis.end());
        }
        joined.push_back('\r');
        joined.push_back('\n');
    }
    Bytes encoded;
    MailBase64Coder().Encode(joined, encoded);
    for (std::size_t i = 0; i < encoded.size(); i += 76) {
        const std::size_t end = std::min(encoded.size(), i + 76);
        out.emplace_back(encoded.begin() + static_cast<std::ptrdiff_t>(i), encoded.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return true;
}

bool MailTextCoder::DecodeSinglePartBody(Email& mail) const {
    return ReplaceBody(mail, [&](const Lines& lines, Lines& out) { return DecodeLines(mail.m_encoding, lines, out); });
}

bool MailTextCoder::EncodeSinglePartBody(Email& mail) const {
    return ReplaceBody(mail, [&](const Lines& lines, Lines& out) { return EncodeLines(mail.m_encoding, lines, out); });
}

}  // namespace mv::mail
