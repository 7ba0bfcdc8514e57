/*
 * Keeps the process-wide language number and settles it at start-up from the common preferences or
 * the user's locale. SettleUILanguage reads the preferences, maps a name or the locale to a number
 * and stores it; later readers see only that number.
 */
#include "clientbase/appbase/ui_language.h"

#include <atomic>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/win32/language.h"
#include "platform/win32/text.h"

namespace mv::client {

namespace {

// Relaxed access is enough, as no other data is published through this number.
std::atomic<int> g_uiLanguage{kUILanguageEnglish};

// Indexed by language number, so the order must match the kUILanguage constants.
constexpr const char* kNames[] = {"English", "Japanese", "Spanish"};

}  // namespace

int UILanguageFromName(const std::string& name) {
    for (int language = 0; language < 3; ++language) {
        if (_stricmp(name.c_str(), kNames[language]) == 0) return language;
    }
    return kUILanguageEnglish;
}

std::string UILanguageName(int language) {
    if (language < 0 || language > 2) return {};
    return kNames[language];
}

int UILanguageFromUserLocale() {
    // The sublanguage is dropped, so every regional form of Spanish matches LANG_SPANISH.
    switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
        case LANG_JAPANESE:
            return kUILanguageJapanese;
        case LANG_SPANISH:
            return kUILanguageSpanish;
        default:
            return kUILanguageEnglish;
    }
}

int CurrentUILanguage() { return g_uiLanguage.load(std::memory_order_relaxed); }

void SetCurrentUILanguage(int language) { g_uiLanguage.store(language, std::memory_order_relaxed); }

int SettleUILanguage() {
    MVCommonPrefsFile prefs;
    std::string name;
    if (!prefs.ReadString("CurrentUILanguage", name)) {
        // The 0 written here makes the reads below skip the locale and find "Japanese", so a first
        // run ends with 1.
        prefs.WriteInt("UseOSUserDefaultUILanguage", 0);
        prefs.WriteString("CurrentUILanguage", "Japanese");
    }
    bool followLocale = true;
    prefs.ReadBool("UseOSUserDefaultUILanguage", followLocale);
    int language = CurrentUILanguage();
    if (followLocale) {
        language = UILanguageFromUserLocale();
    } else if (prefs.ReadString("CurrentUILanguage", name)) {
        language = UILanguageFromName(name);
    } else {
        prefs.WriteString("CurrentUILanguage", UILanguageName(language));
    }
    SetCurrentUILanguage(language);
    return language;
}

}  // namespace mv::client
