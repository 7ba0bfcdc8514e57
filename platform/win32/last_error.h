#pragma once
// The calling thread's last error number, as every Win32 function of this
// layer reports it.

#include "platform/win32/errors.h"

DWORD GetLastError();
void SetLastError(DWORD error);
