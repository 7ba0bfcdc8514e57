/*
 * Decides whether a mail gets translated. A mail needs plain text and a size within the limit;
 * after that the AllMail switch, a high enough English rate or a matching user rule is enough,
 * tried in that order. Any exception on the way, such as the one for an empty body, makes the
 * answer no. A TranslationDecision keeps the settings it has read, while the free functions use a
 * new one for each call.
 */
#include "mailproxy/translate/translation_decision.h"

#include <cstdint>
#include <string>

#include "mailproxy/mail/japanese_code_converter.h"
#include "mailproxy/translate/mail_proxy_prefs.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

bool HasPlainText(const EMail2& mail, bool flat) {
    return flat ? mail.m_kind == kFlatKindTextPlain : mail.HasPartKind(1) == 1;
}

}  // namespace

int EnglishRate(const Email& mail) {
    std::int64_t bytes = 0;
    std::int64_t doubleBytes = 0;
    JapaneseCodeConverter converter;
    std::string line;  // one buffer for every line
    // A body decoded for translation is UTF-8: it is measured as the
    // Shift_JIS text it would be.
    const bool decoded = !mail.m_textCharset.empty();
    mail.ForEachBodyLine([&](std::string_view text) {
        if (decoded) {
            line = ToNarrow(ToWide(text, CP_UTF8), 932);
        } else {
            line.assign(text);
        }
        // The 2 is for the line end. One line of 30 double-byte and 38 ASCII characters makes 100
        // bytes, 60 of them double-byte, and so a rate of 40.
        bytes += static_cast<std::int64_t>(line.size()) + 2;
        int pairs = 0;
        // A line whose pairs cannot be counted still adds its bytes, and so weighs as English.
        if (converter.CountShiftJISPairsInString(line, pairs)) doubleBytes += 2 * static_cast<std::int64_t>(pairs);
    });
    if (bytes == 0) throw EmptyBodyError{};
    // The division rounds down, so 49.9 % gives 49 and misses a least rate of 50.
    return static_cast<int>((bytes - doubleBytes) * 100 / bytes);
}

bool ShouldTranslate(const EMail2& mail) { return TranslationDecision().ShouldTranslate(mail); }

bool ShouldTranslateFlat(const EMail2& mail) { return TranslationDecision().ShouldTranslate(mail, true); }

bool PassesEnglishRate(const EMail2& mail) { return TranslationDecision().PassesEnglishRate(mail, false); }

bool PassesEnglishRateFlat(const EMail2& mail) { return TranslationDecision().PassesEnglishRate(mail, true); }

bool TranslationDecision::ShouldTranslate(const EMail2& mail) { return ShouldTranslate(mail, mail.m_flat); }

bool TranslationDecision::ShouldTranslate(const EMail2& mail, bool flat) {
    try {
        const Switches& switches = ReadSwitches();
        if (!HasPlainText(mail, flat)) return false;
        // Multiplied in 64 bits so that a large limit cannot overflow; 32 gives 32768, and a mail
        // of exactly that size passes.
        if (static_cast<std::int64_t>(mail.m_size) >
            static_cast<std::int64_t>(static_cast<std::int32_t>(switches.limitKb)) * 1024)
            return false;
        if (switches.allMail) return true;
        if (switches.autoRecognize && PassesEnglishRate(mail, flat)) return true;
        return m_rules.MatchAny(mail);
    } catch (...) {
        return false;
    }
}

bool TranslationDecision::PassesEnglishRate(const EMail2& mail, bool flat) {
    const DWORD least = EnglishRateLeast();
    if (!HasPlainText(mail, flat)) return false;
    // These charsets pass without a look at the body, so an empty one does not throw here.
    if (mail.m_charset == kCharsetIso8859_1 || mail.m_charset == kCharsetUsAscii) return true;
    return EnglishRate(mail) >= static_cast<std::int32_t>(least);
}

const TranslationDecision::Switches& TranslationDecision::ReadSwitches() {
    if (m_switches) return *m_switches;
    // Drops rules left by an earlier attempt that failed midway. m_switches is filled only at the
    // very end, so after an exception the next mail reads everything again.
    m_rules.Clear();
    Switches switches;
    MailerRulePrefs prefs;
    std::string text;
    if (prefs.ReadString(kMailerRuleValue, text)) m_rules.Parse(text);  // rules before an error count
    switches.autoRecognize = ReadBoolWithDefault(prefs, kAutoRecognizeValue, true);
    switches.allMail = ReadBoolWithDefault(prefs, kAllMailValue, false);
    switches.limitKb = ReadNumberWithDefault(prefs, kMailLimitSizeValue, 32);
    return m_switches.emplace(switches);
}

DWORD TranslationDecision::EnglishRateLeast() {
    if (!m_englishRate) {
        MailerRulePrefs prefs;
        m_englishRate = ReadNumberWithDefault(prefs, kEnglishRateValue, 50);
    }
    return *m_englishRate;
}

}  // namespace mv::mail
