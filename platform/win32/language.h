#pragma once
// Languages and locales of the user and of each thread. The user's
// languages come from the environment (LC_ALL, LC_MESSAGES, LANG); a thread's
// user-interface language chooses among the languages of resources.

#include "platform/win32/types.h"

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD LANG_INVARIANT = 0x7F;
inline constexpr WORD LANG_CHINESE = 0x04;
inline constexpr WORD LANG_GERMAN = 0x07;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_SPANISH = 0x0A;
inline constexpr WORD LANG_FRENCH = 0x0C;
inline constexpr WORD LANG_ITALIAN = 0x10;
inline constexpr WORD LANG_JAPANESE = 0x11;
inline constexpr WORD LANG_KOREAN = 0x12;

inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
inline constexpr WORD SUBLANG_ENGLISH_UK = 0x02;
inline constexpr WORD SUBLANG_JAPANESE_JAPAN = 0x01;

inline constexpr WORD SORT_DEFAULT = 0x0;
constexpr LCID MAKELCID(LANGID language, WORD sort) { return (static_cast<DWORD>(sort) << 16) | language; }
constexpr LANGID LANGIDFROMLCID(LCID locale) { return static_cast<LANGID>(locale & 0xFFFF); }

LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

// 0 returns the thread to the user's default; the result is the language now
// in effect for the thread.
LANGID SetThreadUILanguage(LANGID language);
LANGID GetThreadUILanguage();

namespace mv {

// The language of a POSIX locale name such as "ja_JP.UTF-8"; English (United
// States) for "C", "POSIX" and names it does not know.
LANGID LanguageFromLocaleName(const char* name);

}  // namespace mv
