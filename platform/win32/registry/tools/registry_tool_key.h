#pragma once
// An open key as mvreg uses it: UTF-8 names over the W functions, failures
// thrown as RegistryToolError with a sentence for the user.

#include <functional>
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
    // A sub-key seen by a walk, which keeps its full name (see WalkTree).
    void OpenChild(const ToolKey& parent, std::string_view childName, REGSAM access, const std::string* fullName);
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
    std::string FullName() const { return fullName_ ? *fullName_ : name_.FullName(); }

private:
    // The value's name as it was first written.
    std::string StoredValueName(std::string_view name) const;
    [[noreturn]] void Fail(LONG code, std::string_view what) const;

    HKEY key_ = nullptr;
    RegistryKeyName name_;
    const std::string* fullName_ = nullptr;
};

// Visits the key and every key below it, each before its sub-keys and these
// in order, with its full name. The walk keeps its own stack, however deep
// the keys go, and one full name that grows and shrinks with it.
void WalkTree(ToolKey& top, const std::function<void(const ToolKey& key, const std::string& fullName)>& visit);

// Deletes a key with everything below it; false when there was no such key.
bool DeleteKeyTree(const RegistryKeyName& name);

}  // namespace mv::registry
