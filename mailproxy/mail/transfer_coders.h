#pragma once
// The transfer encodings of mail text: base64 and quoted-printable. Output
// is appended to the caller's buffer.

#include <string>
#include <vector>

namespace mv::mail {

class MailBase64Coder {
public:
    using Bytes = std::vector<unsigned char>;
    virtual ~MailBase64Coder() = default;
    // Line feeds are skipped; characters outside the alphabet count as 63;
    // zero bytes never come out (which also disposes of the "=" fill).
    bool Decode(const Bytes& source, Bytes& out) const;
    // Without line breaks, padded with "=".
    bool Encode(const Bytes& source, Bytes& out) const;
};

class MailQuotedPrintableCoder {
public:
    using Bytes = std::vector<unsigned char>;
    virtual ~MailQuotedPrintableCoder() = default;
    bool Decode(const Bytes& source, Bytes& out) const;
    bool Decode(const std::string& source, Bytes& out) const;
    // Lines of at most 76 characters; "." and "From " at a line start and a
    // blank before a line end are protected.
    bool Encode(const Bytes& source, Bytes& out) const;
};

}  // namespace mv::mail
