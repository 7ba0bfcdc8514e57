#pragma once
// Whether a fetched mail is translated: its size against the limit, the
// switches of the "Mailer Rule" section, how English it looks and the
// user's rules. Settings and rules are read anew for every mail.
#include "mailproxy/mail/email2.h"

namespace mv::mail {

// A MIME mail (a flat one goes to ShouldTranslateFlat).
bool ShouldTranslate(const EMail2& mail);
// A mail whose top-level type is text/plain, handled as one text.
bool ShouldTranslateFlat(const EMail2& mail);
// The English-rate tests. A mail without body bytes cannot be measured:
// both throw EmptyBodyError, which makes the decision answer no.
bool PassesEnglishRate(const EMail2& mail);
bool PassesEnglishRateFlat(const EMail2& mail);

struct EmptyBodyError {};

// The percentage of body bytes (line ends included) outside double-byte
// characters; EmptyBodyError without body bytes.
int EnglishRate(const Email& mail);

}  // namespace mv::mail
