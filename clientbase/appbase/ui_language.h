#pragma once
// The user-interface language: one number for the whole process, 0 English,
// 1 Japanese, 2 Spanish. Every text, dialog and help file is chosen by it;
// where a text has three forms, 0 picks English, 1 Japanese and any other
// value Spanish.

#include <string>

namespace mv::client {

inline constexpr int kUILanguageEnglish = 0;
inline constexpr int kUILanguageJapanese = 1;
inline constexpr int kUILanguageSpanish = 2;

// "English", "Japanese" or "Spanish" without regard to case; anything else
// (the empty text too) is English.
int UILanguageFromName(const std::string& name);
// The name of 0, 1 or 2; empty for any other number.
std::string UILanguageName(int language);
// The language of the user's locale (LC_ALL, LC_MESSAGES, LANG): Japanese
// and Spanish as themselves, everything else English.
int UILanguageFromUserLocale();

// The current language, read whenever a text is needed.
int CurrentUILanguage();
// Set by the application start (and by tests that need a language).
void SetCurrentUILanguage(int language);

// Settles the language from the common preferences, once at start-up before
// anything is shown: a first run writes "UseOSUserDefaultUILanguage" = 0 and
// "CurrentUILanguage" = "Japanese"; the locale rules when
// "UseOSUserDefaultUILanguage" is missing or set. Returns the language it set.
// Throws RegistryEntryNotFound when the common preferences cannot be opened.
int SettleUILanguage();

}  // namespace mv::client
