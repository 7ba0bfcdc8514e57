#include "mailproxy/mail/mail_coder.h"

#include "mailproxy/mail/email.h"
#include "mailproxy/mail/mail_charsets.h"

namespace mv::mail {
namespace {

// The text lines in UTF-8 from the lines in their charset.
Lines ToUtf8Lines(const Lines& source, const std::string& charset) {
    Lines lines;
    lines.reserve(source.size());
    for (const std::string& line : source) {
        std::string utf8;
        LineToUtf8(line, charset, utf8);
        lines.push_back(std::move(utf8));
    }
    return lines;
}

// The UTF-8 lines in `charset` and then in the transfer encoding; the lines
// that came from the source unchanged keep its bytes where the charset is
// the source's.
bool EncodeText(const MailCoder& coder, int encoding, const Lines& lines, const std::string& charset,
                const std::string& sourceCharset, const Lines& source, Lines& out) {
    Lines text;
    return EncodeTextLines(lines, charset, sourceCharset, ToUtf8Lines(source, sourceCharset), source, text) &&
           coder.TransferEncodeLines(encoding, text, out);
}

// The charset the text is written in: the one its Content-Type names now,
// else the one it came in; when that cannot hold every line, one that can,
// and `changed` is set.
std::string WrittenCharset(const std::string& declared, const std::string& sourceCharset, const Lines& lines,
                           bool& changed) {
    const std::string named = declared.empty() ? sourceCharset : CanonicalCharset(declared);
    std::string scratch;
    for (const std::string& line : lines) {
        if (!LineFromUtf8(line, named, scratch)) {
            changed = true;
            return OutputCharset(sourceCharset, lines);
        }
    }
    return named;
}

// The Content-Type value with its charset parameter naming `charset`.
std::string WithCharset(const std::string& contentType, const std::string& charset) {
    const std::string old = CharsetParameter(contentType);
    std::string lower = contentType;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::size_t at = old.empty() ? std::string::npos : lower.find(old, lower.find("charset"));
    if (at == std::string::npos) return (contentType.empty() ? "text/plain" : contentType) + "; charset=" + charset;
    return contentType.substr(0, at) + charset + contentType.substr(at + old.size());
}

std::string FirstContentType(const std::vector<MailHeader>& headers) {
    std::vector<std::string> values;
    return FindHeaderIn(headers, "Content-Type", values) ? values.front() : std::string();
}

bool IsHtml(const std::string& contentType) {
    std::string lower = contentType;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("text/html") != std::string::npos;
}

// An HTML text's own declaration follows the charset it is written in now:
// a reader trusts the markup over the header.
void RenameMetaCharsets(Lines& lines, const std::string& charset) {
    for (std::string& line : lines) line = WithMetaCharset(line, charset);
}

// The Content-Transfer-Encoding a plain (unencoded) text must declare once
// the translation made it 8-bit: a 7-bit label (or none, which means 7-bit)
// would let a server or reader strip or mangle the high bytes. Empty when the
// header may stay; a text that comes back as it came keeps the sender's label.
std::string EightBitLabel(const std::vector<MailHeader>& headers, int encoding, const Lines& source,
                          const Lines& encoded) {
    if (encoding == kEncodingBase64 || encoding == kEncodingQuotedPrintable) return {};
    if (encoded == source || !HasEightBitBytes(encoded)) return {};
    std::vector<std::string> values;
    if (FindHeaderIn(headers, "Content-Transfer-Encoding", values)) {
        std::string value = values.front();
        for (char& c : value)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (value.find("7bit") == std::string::npos) return {};
    }
    return "8bit";
}

}  // namespace

bool MailCoder::DecodeTextParts(EMail2& mail) const {
    try {
        if (mail.m_flat) {
            Lines lines;
            mail.GetBodyLines(lines);
            Lines source;
            if (!TransferDecodeLines(mail.m_encoding, lines, source)) return false;
            const std::string charset = TextCharset(source, DeclaredCharset(mail.m_headers));
            if (!mail.SetBodyLines(ToUtf8Lines(source, charset))) return false;
            mail.m_textCharset = charset;
            mail.m_sourceLines = std::move(source);
            return true;
        }
        const int count = mail.GetPartCount();
        for (int i = 0; i < count; ++i) {
            if (!mail.IsTextPart(i)) continue;
            Lines source;
            // A part that does not decode stays as it is.
            if (!DecodePart(i, mail, source)) continue;
            const std::string charset = TextCharset(source, mail.GetPartDeclaredCharset(i));
            if (!mail.SetPartLines(i, ToUtf8Lines(source, charset)) || !mail.SetPartSource(i, charset, source))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool MailCoder::DecodePart(int i, const EMail2& mail, Lines& out) const {
    Lines lines;
    if (!mail.GetPartLines(i, lines)) return false;
    return TransferDecodeLines(mail.GetPartEncoding(i), lines, out);
}

bool MailCoder::EncodeTextParts(EMail2& mail) const {
    try {
        if (mail.m_flat) {
            if (mail.m_textCharset.empty()) return EncodeSinglePartBody(mail);
            Lines lines;
            mail.GetBodyLines(lines);
            Lines encoded;
            bool changed = false;
            const std::string charset =
                WrittenCharset(DeclaredCharset(mail.m_headers), mail.m_textCharset, lines, changed);
            const std::string type = FirstContentType(mail.m_headers);
            if (changed) mail.SetHeader("Content-Type", WithCharset(type, charset));
            if (charset != mail.m_textCharset && IsHtml(type)) RenameMetaCharsets(lines, charset);
            if (!EncodeText(*this, mail.m_encoding, lines, charset, mail.m_textCharset, mail.m_sourceLines, encoded))
                return false;
            const std::string label = EightBitLabel(mail.m_headers, mail.m_encoding, mail.m_sourceLines, encoded);
            if (!label.empty()) mail.SetHeader("Content-Transfer-Encoding", label);
            return mail.SetBodyLines(encoded);
        }
        const int count = mail.GetPartCount();
        for (int i = 0; i < count; ++i) {
            if (!mail.IsTextPart(i)) continue;
            std::string sourceCharset;
            Lines source;
            Lines lines;
            Lines encoded;
            if (!mail.GetPartSource(i, sourceCharset, source) || !mail.GetPartLines(i, lines)) return false;
            // A part left undecoded is written back as it is.
            if (sourceCharset.empty()) continue;
            bool changed = false;
            const std::string charset =
                WrittenCharset(mail.GetPartDeclaredCharset(i), sourceCharset, lines, changed);
            MailPart part;
            mail.GetPart(i, part);
            const bool own = !FirstContentType(part.m_headers).empty() || mail.m_head.m_multipart;
            const std::vector<MailHeader>& headers = own ? part.m_headers : mail.m_head.m_headers;
            if (changed) mail.SetHeader(own ? i : -1, "Content-Type", WithCharset(FirstContentType(headers), charset));
            // Whoever named the new charset in the header, the markup must agree.
            if (charset != sourceCharset && mail.GetPartKind(i) == kKindTextHtml) RenameMetaCharsets(lines, charset);
            if (!EncodeText(*this, mail.GetPartEncoding(i), lines, charset, sourceCharset, source, encoded))
                return false;
            const std::string label = EightBitLabel(headers, mail.GetPartEncoding(i), source, encoded);
            if (!label.empty()) mail.SetHeader(own ? i : -1, "Content-Transfer-Encoding", label);
            if (!mail.SetPartLines(i, encoded)) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace mv::mail
