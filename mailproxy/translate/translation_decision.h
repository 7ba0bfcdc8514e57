#pragma once
// Whether a fetched mail is translated: its size against the limit, the
// switches of the "Mailer Rule" section, how English it looks and the
// user's rules. The free functions read settings and rules anew for every
// mail; a TranslationDecision reads them once, at its first mail.
#include <optional>

#include "mailproxy/mail/email2.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/mail_rules.h"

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

// The decisions of one pass over fetched mails: every mail of the pass is
// judged by one set of settings, so the registry is read once, not per mail.
// A setting is read when a mail first needs it (an absent one gets its
// default written then, as with the free functions); a failed read is tried
// again at the next mail.
class TranslationDecision {
public:
    // The mail's m_flat chooses between the MIME and the flat rules.
    bool ShouldTranslate(const EMail2& mail);
    bool ShouldTranslate(const EMail2& mail, bool flat);
    bool PassesEnglishRate(const EMail2& mail, bool flat);

private:
    struct Switches {
        bool autoRecognize = true;
        bool allMail = false;
        DWORD limitKb = 32;
    };

    const Switches& ReadSwitches();
    DWORD EnglishRateLeast();

    MailRuleList m_rules;
    std::optional<Switches> m_switches;
    std::optional<DWORD> m_englishRate;
};

}  // namespace mv::mail
