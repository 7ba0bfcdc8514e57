#pragma once
// Unwrapping mail text for the proxy's own use (Shift_JIS lines) and
// wrapping translated text back (7-bit JIS in the mail's transfer encoding).

#include <string>

#include "mailproxy/mail/email.h"
#include "mailproxy/mail/mail_lines.h"

namespace mv::mail {

class MailTextCoder {
public:
    virtual ~MailTextCoder() = default;

    // A header value with its encoded words decoded, Japanese in Shift_JIS.
    bool DecodeHeaderText(const std::string& text, std::string& out) const;

    // The flat body of a mail, decoded by its transfer encoding, appended to `out`.
    bool DecodeBodyLines(const Email& mail, Lines& out) const;
    bool DecodeBase64BodyLines(const Lines& lines, Lines& out) const;
    bool DecodeQuotedPrintableBodyLines(const Lines& lines, Lines& out) const;
    bool DecodePlainBodyLines(const Lines& lines, Lines& out) const;

    bool EncodeBase64BodyLines(const Lines& lines, Lines& out) const;
    bool EncodeQuotedPrintableBodyLines(const Lines& lines, Lines& out) const;
    bool EncodePlainBodyLines(const Lines& lines, Lines& out) const;

    // The body of a mail that is not multipart, replaced by its decoded or
    // encoded form; false when a conversion fails or anything throws.
    bool DecodeSinglePartBody(Email& mail) const;
    bool EncodeSinglePartBody(Email& mail) const;

    // The transfer encoding alone, undone or applied; the text stays in its charset.
    bool TransferDecodeLines(int encoding, const Lines& lines, Lines& out) const;
    bool TransferEncodeLines(int encoding, const Lines& lines, Lines& out) const;

    // The transforms chosen by a transfer-encoding code.
    bool DecodeLines(int encoding, const Lines& lines, Lines& out) const;
    bool EncodeLines(int encoding, const Lines& lines, Lines& out) const;
};

}  // namespace mv::mail
