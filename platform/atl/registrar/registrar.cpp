/*
 * Turns a parsed registry script into registry calls, either writing its keys and values or taking
 * them away. Scripts passed as text and scripts found as resources meet in Apply, which parses the
 * whole text before the registry is touched and then walks roots and keys in script order.
 * Registration stops by throwing a RegistryFailure at the first error, while removal notes the
 * first error and carries on. Either way Apply turns that failure into the HRESULT and the text
 * kept in lastError_.
 */
#include "platform/atl/registrar/registrar.h"

#include <optional>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "platform/win32/resources.h"

namespace mv::atl {

namespace {

struct RegistryFailure {
    LONG code;
    std::string message;
};

std::u16string Wide(std::string_view text) { return mv::ToWide(text, CP_UTF8); }

// Closes a key at the end of a scope.
class OpenKey {
public:
    OpenKey() = default;
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    // A copy would close the same handle twice.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* out() { return &key_; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Puts the system's text after the action, or the number when there is none, as in "cannot create
// HKEY_CURRENT_USER\Sample: error 5".
RegistryFailure Failure(LONG rc, const std::string& what) {
    const std::string detail = mv::registry::LastErrorText();
    return RegistryFailure{rc, what + ": " + (detail.empty() ? "error " + std::to_string(rc) : detail)};
}

void Check(LONG rc, const std::string& what) {
    if (rc != ERROR_SUCCESS) throw Failure(rc, what);
}

std::string Describe(const std::string& path, const ScriptValue& value) {
    return path + (value.name.empty() ? std::string(" (default value)") : "\\" + value.name);
}

// Opens the key before its values and sub-keys are written, because both need its handle. The
// recursion holds one open handle per level, and a throw from below closes them all on the way
// out.
void RegisterKey(HKEY parent, const std::string& parentPath, const ScriptKey& key) {
    const std::string path = parentPath + "\\" + key.name;
    const std::u16string name = Wide(key.name);
    // A key that is not there yet counts as removed, so a first registration does not fail here.
    // Forced goes on to create the key afresh; Deleted ends here.
    if (key.removal == ScriptKey::Removal::Forced || key.removal == ScriptKey::Removal::Deleted) {
        const LONG rc = RegDeleteTreeW(parent, name.c_str());
        if (rc != ERROR_SUCCESS && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) Check(rc, "cannot remove " + path);
        if (key.removal == ScriptKey::Removal::Deleted) return;
    }
    OpenKey opened;
    Check(RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          opened.out(), nullptr),
          "cannot create " + path);
    for (const ScriptValue& value : key.values)
        Check(RegSetValueExW(opened.get(), Wide(value.name).c_str(), 0, value.type,
                             reinterpret_cast<const BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size())),
              "cannot write " + Describe(path, value));
    for (const ScriptKey& sub : key.subKeys) RegisterKey(opened.get(), path, sub);
}

// Removes what it can; remembers the first failure.
void UnregisterKey(HKEY parent, const std::string& parentPath, const ScriptKey& key,
                   std::optional<RegistryFailure>& failure) {
    auto note = [&](LONG rc, const std::string& what) {
        if (rc != ERROR_SUCCESS && rc != static_cast<LONG>(ERROR_FILE_NOT_FOUND) && !failure)
            failure = Failure(rc, what);
    };
    const std::string path = parentPath + "\\" + key.name;
    const std::u16string name = Wide(key.name);
    if (key.removal == ScriptKey::Removal::Deleted) return;
    if (key.removal == ScriptKey::Removal::Forced) {
        note(RegDeleteTreeW(parent, name.c_str()), "cannot remove " + path);
        return;
    }
    {
        // This block ends before RegDeleteKeyW below so that the handle is closed by then; a key
        // deleted while open lingers until its last handle closes.
        OpenKey opened;
        const LONG rc = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, opened.out());
        // A missing key has nothing below it to remove, and note passes over ERROR_FILE_NOT_FOUND,
        // so repeating a removal is no failure.
        if (rc != ERROR_SUCCESS) {
            note(rc, "cannot open " + path);
            return;
        }
        // Sub-keys go first, as RegDeleteKeyW refuses a key that still has any.
        for (const ScriptKey& sub : key.subKeys) UnregisterKey(opened.get(), path, sub, failure);
        for (const ScriptValue& value : key.values)
            note(RegDeleteValueW(opened.get(), Wide(value.name).c_str()), "cannot remove " + Describe(path, value));
    }
    if (key.removal == ScriptKey::Removal::Kept) return;
    const LONG rc = RegDeleteKeyW(parent, name.c_str());
    // A key that still holds sub-keys of others stays.
    if (rc != static_cast<LONG>(ERROR_ACCESS_DENIED)) note(rc, "cannot remove " + path);
}

// Tells apart only the three roots the script parser can produce; the last one is what remains.
std::string RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return "HKEY_CURRENT_USER";
}

}  // namespace

void Registrar::AddReplacement(std::string name, std::string value) {
    replacements_[std::move(name)] = std::move(value);
}

HRESULT Registrar::Register(std::string_view script) { return Apply(script, true); }

HRESULT Registrar::Unregister(std::string_view script) { return Apply(script, false); }

HRESULT Registrar::RegisterResource(HMODULE module, WORD id) { return ApplyResource(module, id, true); }

HRESULT Registrar::UnregisterResource(HMODULE module, WORD id) { return ApplyResource(module, id, false); }

HRESULT Registrar::ApplyResource(HMODULE module, WORD id, bool registering) {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "REGISTRY");
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) {
        // The error code is read before the message is built, since other calls could overwrite
        // it.
        const DWORD error = GetLastError();
        lastError_ = "no registry script " + std::to_string(id) + " among the program's resources";
        return HRESULT_FROM_WIN32(error ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    return Apply(std::string_view(static_cast<const char*>(bytes), SizeofResource(module, resource)), registering);
}

HRESULT Registrar::Apply(std::string_view text, bool registering) {
    lastError_.clear();
    RegistryScript script;
    try {
        script = ParseRegistryScript(text, replacements_);
    } catch (const ScriptError& error) {
        lastError_ = "registry script, line " + std::to_string(error.line) + ": " + error.message;
        return HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);
    }
    std::optional<RegistryFailure> failure;
    for (const ScriptRoot& root : script.roots) {
        for (const ScriptKey& key : root.keys) {
            if (!registering) {
                UnregisterKey(root.root, RootName(root.root), key, failure);
                continue;
            }
            try {
                RegisterKey(root.root, RootName(root.root), key);
            } catch (const RegistryFailure& error) {
                failure = error;
                // This leaves only the inner loop; the check after it leaves the outer one. Keys
                // written before the failure stay written.
                break;
            }
        }
        if (registering && failure) break;
    }
    if (!failure) return S_OK;
    lastError_ = failure->message;
    // For example, ERROR_ACCESS_DENIED, 5, becomes 0x80070005.
    return HRESULT_FROM_WIN32(static_cast<DWORD>(failure->code));
}

}  // namespace mv::atl
