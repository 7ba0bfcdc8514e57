#pragma once
// Modules (the program and its shared libraries), their paths, and the
// process's command line.

#include <string>
#include <string_view>

#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

// A generic function pointer: casting it to the real type draws no warning.
using FARPROC = void (*)();

// A null name gives the program itself. Other names match a loaded library
// by file name, ignoring case; "name", "name.dll" and "libname.so" all find
// "libname.so".
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE GetModuleHandleW(LPCWSTR name);
// The module's full native path; truncated to size - 1 characters with
// ERROR_INSUFFICIENT_BUFFER (result: size) when it does not fit.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

HMODULE LoadLibraryA(LPCSTR path);
HMODULE LoadLibraryW(LPCWSTR path);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// The command line as Windows programs see it: the program's path first,
// arguments with blanks or quotes quoted. Recorded by main through
// mv::SetCommandLine; otherwise built from the process's own arguments.
LPSTR GetCommandLineA();
LPWSTR GetCommandLineW();

namespace mv {

void SetCommandLine(int argc, const char* const* argv);
// The command line for these arguments, quoted as Windows quotes them.
std::string QuoteCommandLine(int argc, const char* const* argv);

// The module (program or shared library) that holds an address.
HMODULE ModuleFromAddress(const void* address);
// The file a module was loaded from (null: the program); empty when it cannot be read whole.
std::string ModuleFileName(HMODULE module);

namespace {
// Each binary gets its own copy, so its address tells which module the code
// calling ThisModule was linked into.
[[maybe_unused]] const char thisModuleAnchor = 0;
[[maybe_unused]] HMODULE ThisModule() { return ModuleFromAddress(&thisModuleAnchor); }
}  // namespace

}  // namespace mv
