#pragma once
// The version block of a program file: the values a program's version
// resource holds (file version, description, …), readable by path from any
// process. The block travels in the program's ".mv_version" ELF section,
// compiled in by mv_add_version_block (cmake/MvResources.cmake).
//
// Block paths as the version API knows them:
//   "\VarFileInfo\Translation"            -> language and code page pairs (two WORDs each)
//   "\StringFileInfo\041104b0\FileVersion" -> a NUL-terminated string (UTF-8, the ANSI code page)
//
// Failures: 0/FALSE with ERROR_FILE_NOT_FOUND (no such file),
// ERROR_RESOURCE_TYPE_NOT_FOUND (no version block), ERROR_BAD_FORMAT (a
// damaged block), ERROR_INSUFFICIENT_BUFFER (a buffer smaller than the block).

#include "platform/win32/types.h"

// The size of the file's version block; *handle (if given) is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
// Copies the block into data (size bytes at least GetFileVersionInfoSizeA).
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID data);
// Points *buffer into the block at the value of subBlock; *length is its
// size (characters with the NUL for strings, bytes otherwise).
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
