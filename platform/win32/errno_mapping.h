#pragma once
// Win32 error numbers for the errno values of the system calls beneath.

#include "platform/win32/errors.h"

namespace mv::win32 {

DWORD ErrorFromErrno(int error);
// Sets the last error from errno; for a missing file, tells a missing folder
// (ERROR_PATH_NOT_FOUND) from a missing file as Windows does.
void SetLastErrorFromErrno(int error, const char* path = nullptr);

}  // namespace mv::win32
