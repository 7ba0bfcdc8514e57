#pragma once
// Writes one REG_SZ value, creating its key: the installation values and the
// user's data-folder settings the engine's tests arrange.

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/registry.h"

namespace mv::examples::testing {

inline void SetText(HKEY root, const char* path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

}  // namespace mv::examples::testing
