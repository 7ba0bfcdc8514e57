#pragma once
// An open key as mvreg uses it: UTF-8 names over the W functions, failures
// thrown as RegistryToolError with a sentence for the user.

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/registry.h"
#include "platform/win32/registry/tools/registry_key_name.h"

namespace mv::registry {

struct RegistryToolError {
    LONG code;
    std::string message;
};

struct ToolValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

class ToolKey {
public:
    ToolKey() = default;
    ~ToolKey() { Close(); }
    ToolKey(const ToolKey&) = delete;
    ToolKey& operator=(const ToolKey&) = delete;

    void Open(const RegistryKeyName& name, REGSAM access);
    void OpenChild(const ToolKey& parent, const RegistryKeyName& child, std::string_view childName, REGSAM access);
    void Create(const RegistryKeyName& name);
    void Close();

    bool HasValue(std::string_view name) const;
    ToolValue Value(std::string_view name) const;
    std::vector<ToolValue> Values() const;
    std::vector<std::string> SubKeys() const;
    void SetValue(std::string_view name, DWORD type, std::string_view data);
    // False when there was no such value.
    bool DeleteValue(std::string_view name);

    const RegistryKeyName& name() const { return name_; }

private:
    // The value's name as it was first written.
    std::string StoredValueName(std::string_view name) const;
    [[noreturn]] void Fail(LONG code, std::string_view what) const;

    HKEY key_ = nullptr;
    RegistryKeyName name_;
};

// Deletes a key with everything below it; false when there was no such key.
bool DeleteKeyTree(const RegistryKeyName& name);

}  // namespace mv::registry
