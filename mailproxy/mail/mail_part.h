#pragma once
// The MIME layer's records: a header block with its analysis, and a part of
// the tree. Every line of a mail lands in exactly one place, so that writing
// the tree gives the mail back as it came.

#include <optional>
#include <string>
#include <vector>

#include "mailproxy/mail/mail_lines.h"

namespace mv::mail {

// Kind codes (first entry of m_kinds).
inline constexpr int kKindTextPlain = 1;
inline constexpr int kKindTextHtml = 2;
inline constexpr int kKindApplication = 3;
inline constexpr int kKindOther = 6;

struct MailPartHead {
    // For a part inside a multipart body the first entry is the boundary line
    // that opened it, as a pseudo-header.
    std::vector<MailHeader> m_headers;
    bool m_blankLine = false;  // an empty line ended the header block
    Lines m_preamble;          // multipart: the lines before its first boundary
    std::vector<int> m_kinds;  // empty: no kind
    bool m_multipart = false;
    int m_hasBoundary = 0;
    std::string m_boundary;  // upper case
    int m_charset = 0;
    int m_encoding = 0;
    bool m_attachment = false;
};

struct MailPart : MailPartHead {
    std::vector<MailBody> m_bodies;
    // Empty lines after the data of a base64 body: not data, so they stay
    // here, untouched, while the body is decoded and encoded again.
    Lines m_tail;
    // The part opened by a closing delimiter; the lines after the delimiter
    // (up to the boundary of an enclosing level) are its epilogue.
    bool m_closing = false;
    Lines m_epilogue;
    std::vector<MailPart> m_parts;
    // The part's lines, its subtree's included, as the mail brought them:
    // kept when the part operations first change it while the mail's flat
    // body is still read from the tree.
    std::optional<Lines> m_source;
    // Once the text is decoded for translation: the charset it came in (its
    // lines are UTF-8 from then on) and its lines in that charset.
    std::string m_textCharset;
    Lines m_sourceLines;
};

}  // namespace mv::mail
