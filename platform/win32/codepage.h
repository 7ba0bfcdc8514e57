#pragma once
// Code-page conversion between narrow text and UTF-16. The ANSI code page of
// this platform is UTF-8; code pages 932 and 1252 follow the Windows tables.

#include <string>
#include <string_view>

#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_SJIS = 932;
inline constexpr UINT CP_WINDOWS_1252 = 1252;
inline constexpr UINT CP_US_ASCII = 20127;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_COMPOSITE = 0x02;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x04;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD WC_DISCARDNS = 0x10;
inline constexpr DWORD WC_SEPCHARS = 0x20;
inline constexpr DWORD WC_DEFAULTCHAR = 0x40;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// Without MB_ERR_INVALID_CHARS an invalid sequence becomes the code page's
// default character (U+30FB for 932, U+FFFD for UTF-8, '?' otherwise); with
// it the call fails with ERROR_NO_UNICODE_TRANSLATION. A length of -1 takes
// the text up to and including its NUL; an output size of 0 asks for the
// size needed.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR output, int outputSize);
// Characters the code page lacks become `defaultChar` (default '?') and set
// *usedDefaultChar; both must be null for UTF-8.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR output, int outputSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

inline constexpr UINT MAX_LEADBYTES = 12;
inline constexpr UINT MAX_DEFAULTCHAR = 2;

struct CPINFO {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];  // pairs of first and last lead byte, ending with 0, 0
};

// Fails (ERROR_INVALID_PARAMETER) for a code page this platform cannot convert.
BOOL GetCPInfo(UINT codePage, CPINFO* info);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);
inline constexpr DWORD CP_INSTALLED = 0x00000001;
inline constexpr DWORD CP_SUPPORTED = 0x00000002;
using CODEPAGE_ENUMPROCA = BOOL (*)(LPSTR codePage);
// Calls back with each code page this platform can convert, in decimal,
// until the callback answers FALSE.
BOOL EnumSystemCodePagesA(CODEPAGE_ENUMPROCA callback, DWORD flags);

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
BOOL IsDBCSLeadByte(BYTE byte);

namespace mv {

// Whole-string conversions; invalid input becomes default characters as in
// the functions above.
std::u16string ToWide(std::string_view text, UINT codePage = CP_ACP);
std::string ToNarrow(std::u16string_view text, UINT codePage = CP_ACP);

// Conversions that report invalid input: false, and the output is unchanged.
bool TryToWide(std::string_view text, UINT codePage, std::u16string& output);
bool TryToNarrow(std::u16string_view text, UINT codePage, std::string& output);

}  // namespace mv
