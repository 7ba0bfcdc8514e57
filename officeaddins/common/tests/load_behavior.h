#pragma once
// Writes an add-in's LoadBehavior under its host key in the test's registry,
// as the add-in manager does when the user ticks or unticks the host.

#include "officeaddins/common/addin_identity.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins::testing {

inline void WriteLoadBehavior(AddinHost host, DWORD value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, ToNarrow(HostKeyOf(IdentityOf(host)), CP_UTF8).c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "LoadBehavior", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

}  // namespace mv::officeaddins::testing
