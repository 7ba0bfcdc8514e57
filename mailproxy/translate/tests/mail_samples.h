#pragma once
// Mails for the tests of choosing and translating, built from header lines
// and body lines (line ends added here).
#include <string>

#include "mailproxy/mail/email2.h"

namespace mv::mail::testing {

// "Name: value" lines, then the body lines, each ended by CR LF.
EMail2 MailFrom(const Lines& headers, const Lines& body);
EMail2 MailFromText(const std::string& wireText);
// As the translation thread prepares a fetched mail: flat mode for a
// top-level text/plain, then the text parts decoded to Shift_JIS.
bool PrepareForTranslation(EMail2& mail);
// The mail as the mail program would receive it, lines cut at CR LF.
Lines WrittenLines(const EMail2& mail);

}  // namespace mv::mail::testing
