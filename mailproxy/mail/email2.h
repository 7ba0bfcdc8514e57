#pragma once
// The MIME layer of the mail model over the flat layer: the mail's own
// header block analysed like a part (m_head) and its body as a tree of parts
// (m_parts), numbered from 0 in pre-order.
//
// The body lines are held once. The flat layer reads its body from the tree
// (the lines as the mail brought them: the part operations keep the source
// of what they change, while changes made to m_parts directly show) until
// its own body is set; flat mode moves the lines into the flat layer.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mailproxy/mail/email.h"
#include "mailproxy/mail/mail_part.h"

namespace mv::mail {

// Multipart levels deeper than this are kept whole as one leaf part.
inline constexpr int kMaxMimeNesting = 32;

class EMail2 : public Email {
public:
    EMail2() = default;
    EMail2(const EMail2& other);
    EMail2(EMail2&& other) noexcept;
    EMail2& operator=(const EMail2& other);
    ~EMail2() override = default;

    // Fills head, tree and the flat layer's header block from a mail's
    // unstuffed lines.
    bool SetMail(const Lines& lines);
    // The same, moving the body lines out of `lines`.
    bool SetMail(Lines&& lines);
    bool GetMail(LineQueue& out) const { return GetMail(-1, out); }
    // The wire lines of the mail: in flat mode the flat layer's, otherwise
    // the tree's. Limit n (TOP n) writes the header block and the first n
    // lines after it.
    bool GetMail(int limit, LineQueue& out) const;
    // The mail's unstuffed lines, without the end line, one by one.
    void ForEachLine(const std::function<void(std::string_view)>& emit) const;
    bool AddSubjectPrefix(const std::string& prefix);
    int ComputeSize() override;
    void SetFlat(bool flat);
    void ForEachBodyLine(const std::function<void(std::string_view)>& emit) const override;

    // Part operations by number.
    int GetPartCount() const;
    bool GetPart(int i, MailPart& part) const;
    bool ReplacePart(int i, const MailPart& part);
    int GetPartKind(int i) const;
    int GetPartEncoding(int i) const;
    bool IsTextPart(int i) const;
    int HasPartKind(int kind) const;
    bool GetPartLines(int i, Lines& lines) const;
    bool SetPartLines(int i, const Lines& lines);
    bool GetPartBodies(int i, std::vector<MailBody>& bodies) const;
    // The charset part i declares (its own Content-Type, or the mail's for
    // the one part of a mail that is not multipart); empty when none.
    std::string GetPartDeclaredCharset(int i) const;
    // The charset and source lines of a text decoded for translation.
    bool SetPartSource(int i, const std::string& charset, const Lines& source);
    bool GetPartSource(int i, std::string& charset, Lines& source) const;
    // Sets a header of part i, or of the mail's head when i is below 0, and
    // analyses that block again from its own headers.
    bool SetHeader(int i, const std::string& name, const std::string& value);
    using Email::SetHeader;

    // Header-block operations.
    static bool FindHeader(const MailPartHead& block, std::string_view name, std::vector<std::string>& values);
    using Email::FindHeader;
    static bool AppendHeaderLine(std::vector<MailHeader>& headers, const std::string& line);
    static bool ContainsNoCase(std::string_view text, std::string_view pattern);
    static bool AnalyzeContentType(MailPartHead& block);
    static bool AnalyzeCharset(MailPartHead& block);
    static bool AnalyzeEncoding(MailPartHead& block);
    static bool AnalyzeDisposition(MailPartHead& block);
    static void Analyze(MailPartHead& block);
    static bool WriteHeaders(const std::vector<MailHeader>& headers, LineQueue& out);
    // Writes a part with its subtree; `counter` counts the lines written
    // after the mail's header block. False when the limit stopped it.
    static bool WritePart(int limit, const MailPart& part, int& counter, LineQueue& out);
    static std::string MakeHeaderLine(const MailHeader& header) { return mv::mail::MakeHeaderLine(header); }
    static void JoinLines(const Lines& lines, std::string& text) { mv::mail::JoinLines(lines, text); }
    static void SplitLines(const std::string& text, Lines& lines) { mv::mail::SplitLines(text, lines); }

    mutable std::recursive_mutex m_mimeLock;
    MailPartHead m_head;
    std::vector<MailPart> m_parts;
    std::string m_mimeUid;
    bool m_flat = false;

private:
    MailPart* FindPart(int i);
    const MailPart* FindPart(int i) const;
    void PartsChanged();
    // `taken`: the same lines, to be moved from.
    bool Load(const Lines& lines, Lines* taken);
    // The tree of the lines after the mail's header block, from line `from`.
    void ParseBody(const Lines& lines, Lines* taken, std::size_t from);
    // Before a part operation changes the part.
    void KeepSource(MailPart& part);
    void MoveBodyToFlatLayer();
    void MoveBodyToTree();

    bool m_treeMoved = false;  // flat mode holds the tree's lines
};

// A translated mail as the server offers it.
class ServedMail : public EMail2 {
public:
    ServedMail() = default;
    explicit ServedMail(const EMail2& mail) : EMail2(mail) {}
    explicit ServedMail(EMail2&& mail) : EMail2(std::move(mail)) {}

    int m_number = 0;
    bool m_deleted = false;
};

}  // namespace mv::mail
