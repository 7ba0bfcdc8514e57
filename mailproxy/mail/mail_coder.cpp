#include "mailproxy/mail/mail_coder.h"

namespace mv::mail {

bool MailCoder::DecodeTextParts(EMail2& mail) const {
    try {
        if (mail.m_flat) return DecodeSinglePartBody(mail);
        const int count = mail.GetPartCount();
        for (int i = 0; i < count; ++i) {
            if (!mail.IsTextPart(i)) continue;
            Lines decoded;
            // A part that does not decode stays as it is.
            if (DecodePart(i, mail, decoded) && !mail.SetPartLines(i, decoded)) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool MailCoder::DecodePart(int i, const EMail2& mail, Lines& out) const {
    Lines lines;
    if (!mail.GetPartLines(i, lines)) return false;
    Lines decoded;
    if (!DecodeLines(mail.GetPartEncoding(i), lines, decoded)) return false;
    out.insert(out.end(), decoded.begin(), decoded.end());
    return true;
}

bool MailCoder::EncodeTextParts(EMail2& mail) const {
    try {
        if (mail.m_flat) return EncodeSinglePartBody(mail);
        const int count = mail.GetPartCount();
        for (int i = 0; i < count; ++i) {
            if (!mail.IsTextPart(i)) continue;
            Lines lines;
            Lines encoded;
            if (!mail.GetPartLines(i, lines) || !EncodeLines(mail.GetPartEncoding(i), lines, encoded) ||
                !mail.SetPartLines(i, encoded))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace mv::mail
