#pragma once
// The system's message texts for error codes (HRESULTs and Win32 codes), in
// the platform's one system language, English.

#include "platform/win32/types.h"

inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// Only FORMAT_MESSAGE_FROM_SYSTEM is served (with or without
// FORMAT_MESSAGE_IGNORE_INSERTS); the text ends in CR LF as the system's do.
// Returns the characters written without the NUL; 0 with ERROR_MR_MID_NOT_FOUND
// when the system has no text for the code, ERROR_INSUFFICIENT_BUFFER when it
// does not fit.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments);
