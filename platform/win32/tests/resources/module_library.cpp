// A shared library with resources of its own, as a COM server library is.

#include "platform/win32/module.h"
#include "platform/win32/sync.h"

extern "C" HMODULE MvTestModuleHandle() { return mv::ThisModule(); }

// A handle made inside the library, for the program to use and close.
extern "C" HANDLE MvTestModuleEvent() { return CreateEventA(nullptr, TRUE, TRUE, nullptr); }

extern "C" void MvTestModuleSetError(DWORD error) { SetLastError(error); }
