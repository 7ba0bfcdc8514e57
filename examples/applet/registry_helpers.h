#pragma once
// Registry helpers of the add-in line's desktop programs, and the suite's
// machine-wide product values under HKLM SOFTWARE\Merovance\TenzoIP.

#include <string>

#include "platform/win32/registry.h"

namespace mv::applet {

inline constexpr char kProductKey[] = "SOFTWARE\\Merovance\\TenzoIP";

// Reads the whole string value (REG_SZ or REG_EXPAND_SZ) of root\subKey;
// true when the key opened and the value was read. `value` is changed only
// on success.
bool ReadRegistryString(HKEY root, const std::string& subKey, const std::string& name, std::string& value);

// Deletes every sub-key of key\subKey depth-first, then the sub-key itself;
// the last registry result.
LONG DeleteRegistryKeyTree(HKEY key, const std::string& subKey);

// The product-name lookup: ProductName of the product key.
bool ReadProductName(std::string& name);
// ProductType of the product key; 0 when the key or value is missing.
DWORD ReadProductType();

}  // namespace mv::applet
