#include "mailproxy/translate/translation_decision.h"

#include <cstdint>
#include <string>

#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "mailproxy/translate/mail_rules.h"

namespace mv::mail {
namespace {

bool HasPlainText(const EMail2& mail, bool flat) {
    return flat ? mail.m_kind == kFlatKindTextPlain : mail.HasPartKind(1) == 1;
}

bool PassesEnglishRateOf(const EMail2& mail, bool flat) {
    DWORD least = 0;
    {
        MailerRulePrefs prefs;
        least = ReadNumberWithDefault(prefs, kEnglishRateValue, 50);
    }
    if (!HasPlainText(mail, flat)) return false;
    if (mail.m_charset == kCharsetIso8859_1 || mail.m_charset == kCharsetUsAscii) return true;
    return EnglishRate(mail) >= static_cast<std::int32_t>(least);
}

bool Decide(const EMail2& mail, bool flat) {
    try {
        MailRuleList rules;
        bool autoRecognize = true;
        bool allMail = false;
        DWORD limitKb = 32;
        {
            MailerRulePrefs prefs;
            std::string text;
            if (prefs.ReadString(kMailerRuleValue, text)) rules.Parse(text);  // rules before an error count
            autoRecognize = ReadBoolWithDefault(prefs, kAutoRecognizeValue, true);
            allMail = ReadBoolWithDefault(prefs, kAllMailValue, false);
            limitKb = ReadNumberWithDefault(prefs, kMailLimitSizeValue, 32);
        }
        if (!HasPlainText(mail, flat)) return false;
        if (static_cast<std::int64_t>(mail.m_size) > static_cast<std::int64_t>(static_cast<std::int32_t>(limitKb)) * 1024)
            return false;
        if (allMail) return true;
        if (autoRecognize && PassesEnglishRateOf(mail, flat)) return true;
        return rules.MatchAny(mail);
    } catch (...) {
        return false;
    }
}

}  // namespace

int EnglishRate(const Email& mail) {
    std::int64_t bytes = 0;
    std::int64_t doubleBytes = 0;
    JapaneseCodeConverter converter;
    std::lock_guard<std::recursive_mutex> guard(mail.m_lock);
    for (const MailBody& body : mail.m_bodies) {
        const std::string line = body.GetLine();
        bytes += static_cast<std::int64_t>(line.size()) + 2;
        int pairs = 0;
        if (converter.CountShiftJISPairsInString(line, pairs)) doubleBytes += 2 * static_cast<std::int64_t>(pairs);
    }
    if (bytes == 0) throw EmptyBodyError{};
    return static_cast<int>((bytes - doubleBytes) * 100 / bytes);
}

bool ShouldTranslate(const EMail2& mail) { return mail.m_flat ? ShouldTranslateFlat(mail) : Decide(mail, false); }

bool ShouldTranslateFlat(const EMail2& mail) { return Decide(mail, true); }

bool PassesEnglishRate(const EMail2& mail) { return PassesEnglishRateOf(mail, false); }

bool PassesEnglishRateFlat(const EMail2& mail) { return PassesEnglishRateOf(mail, true); }

}  // namespace mv::mail
