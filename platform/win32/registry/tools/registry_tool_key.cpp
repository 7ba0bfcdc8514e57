#include "platform/win32/registry/tools/registry_tool_key.h"

#include "platform/win32/codepage.h"
#include "platform/win32/registry/key_path.h"

namespace mv::registry {

namespace {

std::u16string Wide(std::string_view text) { return mv::ToWide(text, CP_UTF8); }
std::string Narrow(std::u16string_view text) { return mv::ToNarrow(text, CP_UTF8); }

std::string Describe(LONG code) {
    const std::string detail = LastErrorText();
    if (!detail.empty()) return detail;
    return "error " + std::to_string(code);
}

}  // namespace

void ToolKey::Fail(LONG code, std::string_view what) const {
    if (code == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || code == static_cast<LONG>(ERROR_KEY_DELETED))
        throw RegistryToolError{code, std::string(what)};
    throw RegistryToolError{code, std::string(what) + ": " + Describe(code)};
}

void ToolKey::Open(const RegistryKeyName& name, REGSAM access) {
    Close();
    name_ = name;
    const LONG rc = RegOpenKeyExW(name.root, Wide(name.subKey).c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) {
        key_ = nullptr;
        Fail(rc, rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND) ? "key not found: " + name.FullName()
                                                               : "cannot open " + name.FullName());
    }
}

void ToolKey::OpenChild(const ToolKey& parent, const RegistryKeyName& child, std::string_view childName,
                        REGSAM access) {
    Close();
    name_ = child;
    const LONG rc = RegOpenKeyExW(parent.key_, Wide(childName).c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) {
        key_ = nullptr;
        Fail(rc, "cannot open " + child.FullName());
    }
}

void ToolKey::Create(const RegistryKeyName& name) {
    Close();
    name_ = name;
    const LONG rc = RegCreateKeyExW(name.root, Wide(name.subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    if (rc != ERROR_SUCCESS) {
        key_ = nullptr;
        Fail(rc, "cannot create " + name.FullName());
    }
}

void ToolKey::Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
}

std::string ToolKey::StoredValueName(std::string_view name) const {
    const std::string folded = Fold(name);
    for (DWORD index = 0;; ++index) {
        char16_t stored[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key_, index, stored, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return std::string(name);
        std::string narrow = Narrow(std::u16string_view(stored, length));
        if (Fold(narrow) == folded) return narrow;
    }
}

bool ToolKey::HasValue(std::string_view name) const {
    return RegQueryValueExW(key_, Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

ToolValue ToolKey::Value(std::string_view name) const {
    const std::u16string wide = Wide(name);
    ToolValue value{std::string(name), REG_NONE, {}};
    for (;;) {
        DWORD size = 0;
        LONG rc = RegQueryValueExW(key_, wide.c_str(), nullptr, &value.type, nullptr, &size);
        if (rc == ERROR_SUCCESS) {
            value.data.assign(size, '\0');
            rc = RegQueryValueExW(key_, wide.c_str(), nullptr, &value.type, reinterpret_cast<BYTE*>(value.data.data()),
                                  &size);
        }
        if (rc == ERROR_MORE_DATA) continue;  // it grew in between
        if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND))
            Fail(rc, "value not found: " + (name.empty() ? std::string("(Default)") : std::string(name)) + " in " +
                         name_.FullName());
        if (rc != ERROR_SUCCESS) Fail(rc, "cannot read " + std::string(name) + " in " + name_.FullName());
        value.data.resize(size);
        value.name = StoredValueName(name);
        return value;
    }
}

std::vector<ToolValue> ToolKey::Values() const {
    std::vector<ToolValue> values;
    for (DWORD index = 0;; ++index) {
        char16_t name[16384];
        DWORD length = 16384;
        const LONG rc = RegEnumValueW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return values;
        if (rc != ERROR_SUCCESS) Fail(rc, "cannot list the values of " + name_.FullName());
        values.push_back(Value(Narrow(std::u16string_view(name, length))));
    }
}

std::vector<std::string> ToolKey::SubKeys() const {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD length = 256;
        const LONG rc = RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return names;
        if (rc != ERROR_SUCCESS) Fail(rc, "cannot list the sub-keys of " + name_.FullName());
        names.push_back(Narrow(std::u16string_view(name, length)));
    }
}

void ToolKey::SetValue(std::string_view name, DWORD type, std::string_view data) {
    const LONG rc = RegSetValueExW(key_, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) Fail(rc, "cannot write " + std::string(name) + " in " + name_.FullName());
}

bool ToolKey::DeleteValue(std::string_view name) {
    const LONG rc = RegDeleteValueW(key_, Wide(name).c_str());
    if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return false;
    if (rc != ERROR_SUCCESS) Fail(rc, "cannot delete " + std::string(name) + " in " + name_.FullName());
    return true;
}

bool DeleteKeyTree(const RegistryKeyName& name) {
    const LONG rc = RegDeleteTreeW(name.root, Wide(name.subKey).c_str());
    if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return false;
    if (rc != ERROR_SUCCESS)
        throw RegistryToolError{rc, "cannot delete " + name.FullName() + ": " + Describe(rc)};
    return true;
}

}  // namespace mv::registry
