#pragma once
// The loops that decode every text part of a mail to UTF-8 lines before
// translation (from its transfer encoding and its charset) and encode them
// again afterwards in the charset its Content-Type then names; other parts
// are never touched.

#include "mailproxy/mail/email2.h"
#include "mailproxy/mail/mail_text_coder.h"

namespace mv::mail {

class MailCoder : public MailTextCoder {
public:
    bool DecodeTextParts(EMail2& mail) const;
    bool DecodePart(int i, const EMail2& mail, Lines& out) const;
    bool EncodeTextParts(EMail2& mail) const;
};

}  // namespace mv::mail
