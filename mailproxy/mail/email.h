#pragma once
// The flat layer of the mail model: the header block, the body lines, three
// codes read from the content headers, the size reported to the mail
// program and a unique id. Lines are held unstuffed; writing a mail stuffs
// each line that begins with "." and ends it with the line ".".

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mailproxy/mail/mail_lines.h"

namespace mv::mail {

// Content kind of the flat layer.
inline constexpr int kFlatKindOther = 0;
inline constexpr int kFlatKindTextPlain = 1;
inline constexpr int kFlatKindMultipartMixed = 4;

// Charset codes, searched in the upper-cased Content-Type value.
inline constexpr int kCharsetNone = 0;
inline constexpr int kCharsetIso2022Jp = 1;
inline constexpr int kCharsetIso8859_1 = 2;
inline constexpr int kCharsetUsAscii = 3;
inline constexpr int kCharsetShiftJis = 4;

// Transfer-encoding codes, searched in the upper-cased Content-Transfer-Encoding value.
inline constexpr int kEncodingNone = 0;
inline constexpr int kEncoding7Bit = 1;
inline constexpr int kEncodingBase64 = 2;
inline constexpr int kEncodingQuotedPrintable = 3;

int CharsetCode(std::string_view upperContentType);
int EncodingCode(std::string_view upperTransferEncoding);

// Appends the value of every (real) header named `name`, case ignored.
bool FindHeaderIn(const std::vector<MailHeader>& headers, std::string_view name, std::vector<std::string>& values);
// The first header of that name takes the new value in its place, later ones
// go; without one the header is appended.
void ReplaceHeaderIn(std::vector<MailHeader>& headers, const std::string& name, const std::string& value);

// 32 lower-case hexadecimal digits that no other mail object of this process
// shares: the MD5 digest of the time, the object's address and a sequence number.
std::string MakeUniqueId(const void* object);

class Email {
public:
    Email() = default;
    Email(const Email& other);
    // Takes the other mail's contents, leaving it empty.
    Email(Email&& other) noexcept;
    Email& operator=(const Email& other);
    virtual ~Email() = default;

    // Fills the layer from a mail's unstuffed lines (no end line).
    bool SetMail(const Lines& lines);
    // Appends the mail's wire lines; limit n (TOP n) writes the first n body
    // lines, -1 all of them.
    bool GetMail(int limit, LineQueue& out) const;
    void AnalyzeContentType();
    bool FindHeader(std::string_view name, std::vector<std::string>& values) const;
    bool SetHeader(const std::string& name, const std::string& value);
    bool AddSubjectPrefix(const std::string& prefix);
    // Hands each body line to `emit`, in order.
    virtual void ForEachBodyLine(const std::function<void(std::string_view)>& emit) const;
    bool GetBodies(std::vector<MailBody>& bodies) const;
    bool GetBodyLines(Lines& lines) const;
    bool SetBodyLines(const Lines& lines);
    // Sets m_size to the bytes that GetMail writes and returns it.
    virtual int ComputeSize();
    int GetHeaderSize() const;
    int GetBodySize() const;
    int GetDoubleByteSize() const;
    // The share of the body that is not double-byte text, in percent; 0 for
    // a mail without body.
    bool GetEnglishRate(int& rate) const;

    mutable std::recursive_mutex m_lock;
    std::vector<MailHeader> m_headers;
    bool m_blankLine = false;  // an empty line ended the header block
    std::vector<MailBody> m_bodies;
    int m_kind = 0;
    int m_charset = 0;
    int m_encoding = 0;
    int m_size = 0;
    std::string m_uid;
    // Once the body is decoded for translation: the charset it came in (its
    // lines are UTF-8 from then on) and its lines in that charset, so that
    // lines left as they were go back byte for byte.
    std::string m_textCharset;
    Lines m_sourceLines;

protected:
    void SetSize(int size);
    // Reads the header block: headers, the codes and a new id; returns the
    // number of lines it took, the ending empty line included.
    std::size_t SetHeaderBlock(const Lines& lines);

    // False while a layer above supplies the body lines instead of m_bodies.
    bool m_bodiesHeld = true;
};

}  // namespace mv::mail
