#pragma once
// A failure inside the registry store, carried up to the API where it becomes
// the function's Win32 error number and the thread's error text.

#include <string>

#include "platform/win32/types.h"

namespace mv::registry {

struct RegistryError {
    LONG code;
    std::string text;
};

}  // namespace mv::registry
