#pragma once
// The registry's operations on UTF-8 names and raw value bytes, below the A
// and W functions. Every failure throws RegistryError with the Win32 error
// number the function returns.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/registry/hive_database.h"
#include "platform/win32/types.h"

namespace mv::registry {

HKEY CreateKey(HKEY parent, std::string_view subKey, DWORD access, DWORD* disposition);
HKEY OpenKey(HKEY parent, std::string_view subKey, DWORD access);
void CloseKey(HKEY key);

ValueRow QueryValue(HKEY key, std::string_view name);
void SetValue(HKEY key, std::string_view name, DWORD type, std::string_view data);
void DeleteValue(HKEY key, std::string_view name);

void DeleteKey(HKEY key, std::string_view subKey);
// A null sub-key empties the key itself.
void DeleteTree(HKEY key, const std::string* subKey);

// nullopt past the last one.
std::optional<KeyRow> EnumKey(HKEY key, DWORD index);
std::optional<ValueRow> EnumValue(HKEY key, DWORD index);

struct KeyContents {
    std::vector<KeyRow> subKeys;
    std::vector<ValueRow> values;
    std::int64_t written = 0;
};
KeyContents QueryContents(HKEY key);
// The key's last write time alone, without listing what it holds.
std::int64_t QueryWriteTime(HKEY key);

void NotifyChange(HKEY key, bool subtree, DWORD filter, HANDLE event, bool asynchronous);

}  // namespace mv::registry
