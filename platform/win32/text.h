#pragma once
// String helpers of the platform: lengths, comparisons that fold only ASCII
// letters (the "C" locale), the Japanese width and kana mappings of
// LCMapStringW, and character types.

#include <cstddef>

#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

int lstrlenA(LPCSTR text);
int lstrlenW(LPCWSTR text);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int size);
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size);

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, std::size_t count);
char* _strlwr(char* text);
char* _strupr(char* text);

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
inline constexpr LCID LOCALE_JAPANESE = 0x0411;

inline constexpr DWORD LCMAP_LOWERCASE = 0x00000100;
inline constexpr DWORD LCMAP_UPPERCASE = 0x00000200;
inline constexpr DWORD LCMAP_SORTKEY = 0x00000400;
inline constexpr DWORD LCMAP_BYTEREV = 0x00000800;
inline constexpr DWORD LCMAP_HIRAGANA = 0x00100000;
inline constexpr DWORD LCMAP_KATAKANA = 0x00200000;
inline constexpr DWORD LCMAP_HALFWIDTH = 0x00400000;
inline constexpr DWORD LCMAP_FULLWIDTH = 0x00800000;
inline constexpr DWORD LCMAP_LINGUISTIC_CASING = 0x01000000;

// Maps text under the flags above. A length of -1 takes the text up to and
// including its NUL; an output size of 0 asks for the size needed. Half-width
// katakana with a voiced or semi-voiced mark become one full-width letter.
int LCMapStringW(LCID locale, DWORD flags, LPCWSTR source, int length, LPWSTR output, int outputSize);
// The narrow form converts through the code page of the locale (932 for
// Japanese, the ANSI code page otherwise).
int LCMapStringA(LCID locale, DWORD flags, LPCSTR source, int length, LPSTR output, int outputSize);

inline constexpr DWORD CT_CTYPE1 = 1;
inline constexpr DWORD CT_CTYPE2 = 2;
inline constexpr DWORD CT_CTYPE3 = 4;

inline constexpr WORD C1_UPPER = 0x0001;
inline constexpr WORD C1_LOWER = 0x0002;
inline constexpr WORD C1_DIGIT = 0x0004;
inline constexpr WORD C1_SPACE = 0x0008;
inline constexpr WORD C1_PUNCT = 0x0010;
inline constexpr WORD C1_CNTRL = 0x0020;
inline constexpr WORD C1_BLANK = 0x0040;
inline constexpr WORD C1_XDIGIT = 0x0080;
inline constexpr WORD C1_ALPHA = 0x0100;
inline constexpr WORD C1_DEFINED = 0x0200;

inline constexpr WORD C3_NONSPACING = 0x0001;
inline constexpr WORD C3_DIACRITIC = 0x0002;
inline constexpr WORD C3_VOWELMARK = 0x0004;
inline constexpr WORD C3_SYMBOL = 0x0008;
inline constexpr WORD C3_KATAKANA = 0x0010;
inline constexpr WORD C3_HIRAGANA = 0x0020;
inline constexpr WORD C3_HALFWIDTH = 0x0040;
inline constexpr WORD C3_FULLWIDTH = 0x0080;
inline constexpr WORD C3_IDEOGRAPH = 0x0100;
inline constexpr WORD C3_KASHIDA = 0x0200;
inline constexpr WORD C3_LEXICAL = 0x0400;
inline constexpr WORD C3_ALPHA = 0x8000;

namespace mv {
// The length of a NUL-terminated UTF-16 text in code units.
std::size_t WideLength(const WCHAR* text);
}  // namespace mv

// Character types of each UTF-16 unit (CT_CTYPE1 and CT_CTYPE3; CT_CTYPE2
// reports 0). A length of -1 takes the text up to its NUL.
BOOL GetStringTypeW(DWORD infoType, LPCWSTR source, int length, WORD* types);
BOOL GetStringTypeExW(LCID locale, DWORD infoType, LPCWSTR source, int length, WORD* types);
