/*
 * Works out language identifiers from the environment and lets each thread override them. The
 * user-interface language follows LC_MESSAGES and the locale follows LC_CTYPE, so the two can
 * differ. Nothing from the environment is cached: a thread without an override reads it again on
 * each call.
 */
#include "platform/win32/language.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr LANGID kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

struct KnownLanguage {
    const char* prefix;  // language, or language_TERRITORY
    LANGID id;
};

// Longer prefixes first, so that territories win over the bare language.
constexpr KnownLanguage kLanguages[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04},
    {"pt_BR", 0x0416}, {"fr_CA", 0x0C0C}, {"de_AT", 0x0C07}, {"de_CH", 0x0807},
    {"en", 0x0409},    {"ja", 0x0411},    {"de", 0x0407},    {"fr", 0x040C},    {"it", 0x0410},
    {"es", 0x0C0A},    {"pt", 0x0816},    {"nl", 0x0413},    {"ko", 0x0412},    {"zh", 0x0804},
    {"ru", 0x0419},    {"sv", 0x041D},    {"da", 0x0406},    {"nb", 0x0414},    {"fi", 0x040B},
    {"pl", 0x0415},    {"cs", 0x0405},
};

LANGID UserLanguage(const char* category) {
    // The first variable that is set and not empty decides, even if its name is unknown: LC_ALL=C
    // gives English whatever LANG says.
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return mv::LanguageFromLocaleName(value);
    }
    return kEnglishUs;
}

// 0 means no override, so setting 0 brings back the user's default.
thread_local LANGID t_uiLanguage = 0;
thread_local LCID t_locale = 0;

}  // namespace

namespace mv {

LANGID LanguageFromLocaleName(const char* name) {
    if (!name) return kEnglishUs;
    std::string text(name);
    // Drops the encoding and modifier: "de_AT.UTF-8" becomes "de_AT".
    text = text.substr(0, text.find_first_of(".@"));
    for (const auto& known : kLanguages) {
        const std::size_t length = std::strlen(known.prefix);
        // The prefix must end at the end of the text or at '_'. "ja_JP" matches "ja" and gives
        // 0x0411, but "eng" does not match "en".
        if (text.compare(0, length, known.prefix) == 0 && (text.size() == length || text[length] == '_'))
            return known.id;
    }
    return kEnglishUs;
}

}  // namespace mv

LANGID GetUserDefaultUILanguage() { return UserLanguage("LC_MESSAGES"); }
LANGID GetSystemDefaultUILanguage() { return GetUserDefaultUILanguage(); }
LANGID GetUserDefaultLangID() { return UserLanguage("LC_CTYPE"); }
LANGID GetSystemDefaultLangID() { return GetUserDefaultLangID(); }
// SORT_DEFAULT is 0, so the locale has the same number as the language: 0x0411 stays 0x0411.
LCID GetUserDefaultLCID() { return MAKELCID(GetUserDefaultLangID(), SORT_DEFAULT); }
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }

LCID GetThreadLocale() { return t_locale ? t_locale : GetUserDefaultLCID(); }

BOOL SetThreadLocale(LCID locale) {
    t_locale = locale;
    return TRUE;
}

LANGID SetThreadUILanguage(LANGID language) {
    t_uiLanguage = language;
    return GetThreadUILanguage();
}

LANGID GetThreadUILanguage() { return t_uiLanguage ? t_uiLanguage : GetUserDefaultUILanguage(); }
