/*
 * Turns mail headers and body lines into Shift_JIS for use inside the proxy, and Shift_JIS lines
 * back into JIS for the mail. Decoding undoes the transfer encoding first and converts the
 * characters second; encoding runs the two steps the other way round. Four templates do the base64
 * and quoted-printable work and take the character step as a parameter, so the same code serves
 * the converting methods and the transfer-only ones. Body results are appended to the caller's
 * list, and a false return can leave earlier lines in it.
 */
#include "mailproxy/mail/mail_text_coder.h"

#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/mail/mail_text.h"
#include "mailproxy/mail/transfer_coders.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

// Shift_JIS with full-width katakana from any Japanese code; false when
// nothing comes out.
bool ToWideShiftJis(const Bytes& source, Bytes& out) {
    // The converter refuses empty input, so an empty source also gives false here. Half-width
    // katakana are widened in a second pass because ToShiftJIS can leave them as single bytes.
    JapaneseCodeConverter converter;
    Bytes sjis;
    if (!converter.ToShiftJIS(source, sjis) || sjis.empty()) return false;
    return converter.WidenKana(sjis, out) && !out.empty();
}

bool ToJisLine(const std::string& line, Bytes& out) {
    // False for an empty line, which the base64 and quoted-printable encoders therefore handle
    // before they convert.
    JapaneseCodeConverter converter;
    return converter.ToJISFromString(line, out) && !out.empty();
}

// The bytes as they are: transfer decoding alone.
bool Unchanged(const Bytes& source, Bytes& out) {
    out = source;
    return true;
}

// All lines joined and base64-decoded, converted whole, then cut at CR LF
// and lone LF (a last unterminated line is kept).
template <typename Convert>
bool Base64ToLines(const Lines& lines, Lines& out, Convert convert) {
    // Joined before decoding because a base64 group of four characters may run across a line end.
    std::string joined;
    for (const std::string& line : lines) joined += line;
    Bytes decoded;
    MailBase64Coder().Decode(StringToBytes(joined), decoded);
    Bytes text;
    // Converted as one piece, so detection sees the whole text and no character or escape sequence
    // is split. A refusal here leaves `out` as it was.
    if (!convert(decoded, text)) return false;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(text[i]);
        // For example, "a\r\n\r\nb" gives "a", an empty line and "b". A CR with no LF after it
        // stays in its line.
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
    // Text that ends in a line break leaves nothing here, so no extra empty line follows it.
    if (!current.empty()) out.push_back(std::move(current));
    return true;
}

// Soft line breaks undone, then each line decoded and converted.
template <typename Convert>
bool QuotedPrintableToLines(const Lines& lines, Lines& out, Convert convert) {
    // First pass: "ab=" followed by "c" becomes the single line "abc", so a character split by a
    // soft break is whole again before conversion.
    Lines joined;
    std::string pending;
    // Tells a body that ends on a soft break from one that ended normally; `pending` cannot, since
    // a last line of just "=" leaves it empty.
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
        if (!convert(decoded, text)) return false;
        out.push_back(BytesToString(text));
    }
    return true;
}

// Each line converted, then quoted-printable with its soft line breaks as lines.
template <typename Convert>
bool LinesToQuotedPrintable(const Lines& lines, Lines& out, Convert convert) {
    for (const std::string& line : lines) {
        if (line.empty()) {
            out.emplace_back();
            continue;
        }
        Bytes bytes;
        if (!convert(line, bytes)) return false;
        Bytes encoded;
        MailQuotedPrintableCoder().Encode(bytes, encoded);
        const std::string text = BytesToString(encoded);
        std::size_t start = 0;
        // Cuts after the "=" of each soft break and drops its CR LF. With "abc=\r\ndef" the break
        // is at 3, so "abc=" goes out, `start` becomes 6 and "def" is left for the last push.
        for (std::size_t at = text.find("=\r\n"); at != std::string::npos; at = text.find("=\r\n", start)) {
            out.push_back(text.substr(start, at + 1 - start));
            start = at + 3;
        }
        out.push_back(text.substr(start));
    }
    return true;
}

// The lines converted and joined with CR LF, base64 in lines of 76.
template <typename Convert>
bool LinesToBase64(const Lines& lines, Lines& out, Convert convert) {
    Bytes joined;
    for (const std::string& line : lines) {
        if (!line.empty()) {
            Bytes bytes;
            if (!convert(line, bytes)) return false;
            joined.insert(joined.end(), bytes.begin(), bytes.end());
        }
        // The break is added to each line, empty and last ones included, so Base64ToLines gets the
        // same number of lines back.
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

bool IsJapaneseCharset(const std::string& name) {
    return EqualsIgnoreCase(name, "ISO-2022-JP") || EqualsIgnoreCase(name, "euc-jp") ||
           EqualsIgnoreCase(name, "shift_jis");
}

// Undoes the B or Q coding, then converts the bytes if the charset is a Japanese one. Where that
// conversion fails, or the charset is another, the decoded bytes are returned in their own
// charset.
std::string DecodeWord(const std::string& charset, const std::string& encoding, const std::string& text) {
    Bytes decoded;
    if (!encoding.empty() && encoding[0] == 'B') {
        MailBase64Coder().Decode(StringToBytes(text), decoded);
    } else if (!encoding.empty() && encoding[0] == 'Q') {
        // RFC 2047: an underscore in a Q word stands for a blank.
        std::string blanks = text;
        for (char& c : blanks)
            if (c == '_') c = ' ';
        // Decoded after the blanks are put in, so an underscore written as =5F stays an
        // underscore.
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
    // The body is set only once the transform has succeeded, so a failed conversion leaves the
    // mail as it was.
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
    // `pending` serves two phases: plain text in Text and the still encoded text in Encoded. It is
    // emptied at each change between them, so the two do not mix.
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
                // A folded line is joined again: the CR LF goes, and so does one tab after it. A
                // blank after it stays.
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
            // Just the "?" is looked at here, so in "=?iso-8859-1?Q?=E9?=" the "?=" right after Q
            // does not end the word.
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
    // Holds the plain text after the last word, or the undecoded text of a word with no closing
    // "?=".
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
    // A charset set here means the transfer encoding is already undone, so `m_encoding` must not
    // be applied again.
    if (!mail.m_textCharset.empty()) {
        // Decoded for translation already: UTF-8, read here as Shift_JIS.
        for (const std::string& line : lines) out.push_back(ToNarrow(ToWide(line, CP_UTF8), 932));
        return true;
    }
    return DecodeLines(mail.m_encoding, lines, out);
}

bool MailTextCoder::DecodeBase64BodyLines(const Lines& lines, Lines& out) const {
    return Base64ToLines(lines, out, ToWideShiftJis);
}

bool MailTextCoder::DecodeQuotedPrintableBodyLines(const Lines& lines, Lines& out) const {
    return QuotedPrintableToLines(lines, out, ToWideShiftJis);
}

bool MailTextCoder::DecodePlainBodyLines(const Lines& lines, Lines& out) const {
    for (const std::string& line : lines) {
        Bytes text;
        // Plain 7-bit lines come out of the conversion as they went in.
        if (IsPlainSevenBit(line) || !ToWideShiftJis(StringToBytes(line), text)) {
            // A line that cannot be converted is kept as it is, where the base64 and
            // quoted-printable decoders fail instead.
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
    return LinesToQuotedPrintable(lines, out, ToJisLine);
}

bool MailTextCoder::EncodeBase64BodyLines(const Lines& lines, Lines& out) const {
    return LinesToBase64(lines, out, ToJisLine);
}

bool MailTextCoder::TransferDecodeLines(int encoding, const Lines& lines, Lines& out) const {
    if (encoding == kEncodingBase64) return Base64ToLines(lines, out, Unchanged);
    if (encoding == kEncodingQuotedPrintable) return QuotedPrintableToLines(lines, out, Unchanged);
    out.insert(out.end(), lines.begin(), lines.end());
    return true;
}

bool MailTextCoder::TransferEncodeLines(int encoding, const Lines& lines, Lines& out) const {
    // The encoding templates hand over strings, not Bytes, so Unchanged does not fit here.
    const auto same = [](const std::string& line, Bytes& bytes) {
        bytes = StringToBytes(line);
        return true;
    };
    if (encoding == kEncodingBase64) return LinesToBase64(lines, out, same);
    if (encoding == kEncodingQuotedPrintable) return LinesToQuotedPrintable(lines, out, same);
    out.insert(out.end(), lines.begin(), lines.end());
    return true;
}

bool MailTextCoder::DecodeSinglePartBody(Email& mail) const {
    return ReplaceBody(mail, [&](const Lines& lines, Lines& out) { return DecodeLines(mail.m_encoding, lines, out); });
}

bool MailTextCoder::EncodeSinglePartBody(Email& mail) const {
    return ReplaceBody(mail, [&](const Lines& lines, Lines& out) { return EncodeLines(mail.m_encoding, lines, out); });
}

}  // namespace mv::mail
