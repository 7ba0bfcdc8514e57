#pragma once
// An open registry key closed when it goes out of scope.

#include "platform/win32/registry.h"

namespace mv::officeaddins {

class RegistryKey {
public:
    explicit RegistryKey(HKEY key) : key_(key) {}
    ~RegistryKey() { RegCloseKey(key_); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

private:
    HKEY key_;
};

}  // namespace mv::officeaddins
