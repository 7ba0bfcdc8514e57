/*
 * Turns literal header and body lines into mails by way of the text a server would send, prepares
 * them for translating, and reads the result back as lines.
 */
#include "mailproxy/translate/tests/mail_samples.h"

#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/mail/tests/mail_fixture.h"

namespace mv::mail::testing {

EMail2 MailFromText(const std::string& wireText) {
    EMail2 mail;
    mail.SetMail(UnstuffWireLines(WireLines(wireText)));
    return mail;
}

EMail2 MailFrom(const Lines& headers, const Lines& body) {
    std::string text;
    for (const std::string& line : headers) text += line + "\r\n";
    text += "\r\n";
    for (const std::string& line : body) text += line + "\r\n";
    return MailFromText(text);
}

bool PrepareForTranslation(EMail2& mail) {
    if (mail.m_kind == kFlatKindTextPlain) mail.SetFlat(true);
    return MailCoder().DecodeTextParts(mail);
}

Lines WrittenLines(const EMail2& mail) {
    LineQueue queue;
    mail.GetMail(queue);
    Lines lines(queue.begin(), queue.end());
    // A body line of one dot is doubled on the wire, so a lone "." at the end can only be the
    // terminator. It is taken off before the unstuffing.
    if (!lines.empty() && lines.back() == ".") lines.pop_back();
    return UnstuffWireLines(lines);
}

}  // namespace mv::mail::testing
