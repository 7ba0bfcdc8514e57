/*
 * Holds at most one registry handle per ToolKey and turns failed calls on it into exceptions that
 * carry a sentence with the key's name. The three ways to get a handle, Open, OpenChild and
 * Create, first close the old one and record the new name, so that even a failed attempt can name
 * its key. Reading, writing and listing then work on that handle and need one of these calls to
 * have succeeded. WalkTree builds on this: it opens each sub-key through its parent's handle and
 * lets all the keys it opens share one growing name string.
 */
#include "platform/win32/registry/tools/registry_tool_key.h"

#include <memory>

#include "platform/win32/codepage.h"
#include "platform/win32/registry/hive_database.h"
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

// A missing or deleted key or value gets the bare sentence, since the caller's words already tell
// the whole story; other codes get a detail text after a colon.
void ToolKey::Fail(LONG code, std::string_view what) const {
    if (code == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || code == static_cast<LONG>(ERROR_KEY_DELETED))
        throw RegistryToolError{code, std::string(what)};
    throw RegistryToolError{code, std::string(what) + ": " + Describe(code)};
}

void ToolKey::Open(const RegistryKeyName& name, REGSAM access) {
    Close();
    name_ = name;
    fullName_ = nullptr;
    const LONG rc = RegOpenKeyExW(name.root, Wide(name.subKey).c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) {
        // The destructor closes whatever key_ holds, so it must be null after a failure.
        key_ = nullptr;
        Fail(rc, rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND) ? "key not found: " + name.FullName()
                                                               : "cannot open " + name.FullName());
    }
}

void ToolKey::OpenChild(const ToolKey& parent, const RegistryKeyName& child, std::string_view childName,
                        REGSAM access) {
    // This closes before parent.key_ is used, so parent must be a different object from this one.
    Close();
    name_ = child;
    fullName_ = nullptr;
    const LONG rc = RegOpenKeyExW(parent.key_, Wide(childName).c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) {
        key_ = nullptr;
        Fail(rc, "cannot open " + child.FullName());
    }
}

void ToolKey::OpenChild(const ToolKey& parent, std::string_view childName, REGSAM access,
                        const std::string* fullName) {
    Close();
    // The sub-key path stays empty here, so name() tells only the root and FullName() depends on
    // the shared string. That string must outlive this object or its next opening.
    name_ = RegistryKeyName{parent.name_.root, parent.name_.rootName, std::string()};
    fullName_ = fullName;
    const LONG rc = RegOpenKeyExW(parent.key_, Wide(childName).c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) {
        key_ = nullptr;
        Fail(rc, "cannot open " + FullName());
    }
}

// A depth-first walk without recursion. Each frame holds an open key, the list of its sub-keys and
// the index of the next one to enter. If visit or an opening throws, unwinding the stack closes
// the keys the walk opened; top stays open, because its frame does not own it.
void WalkTree(ToolKey& top, const std::function<void(const ToolKey& key, const std::string& fullName)>& visit) {
    struct Frame {
        const ToolKey* key;
        // Null for the top key, which belongs to the caller.
        std::unique_ptr<ToolKey> owned;
        std::vector<std::string> children;
        std::size_t next;
        std::size_t parentNameLength;  // the full name goes back to it when the key is left
    };
    std::string fullName = top.FullName();
    visit(top, fullName);
    std::vector<Frame> stack;
    stack.push_back(Frame{&top, nullptr, top.SubKeys(), 0, fullName.size()});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            // Cuts off the name of the key being left. With top "HKEY_CURRENT_USER" (17
            // characters), entering "Software" makes the name 26 long and leaving it brings it
            // back to 17. The top frame stores its own length, so its name stays whole.
            fullName.resize(frame.parentNameLength);
            stack.pop_back();
            continue;
        }
        const std::string child = frame.children[frame.next++];
        const std::size_t parentNameLength = fullName.size();
        // The name must be complete before OpenChild, which uses it in its error message through
        // the pointer.
        fullName += '\\';
        fullName += child;
        auto key = std::make_unique<ToolKey>();
        // The key reads its full name from the walk's string, so FullName() is right only while
        // the walk stands at this key; deeper down it gives the deeper name.
        key->OpenChild(*frame.key, child, KEY_READ, &fullName);
        visit(*key, fullName);
        // Listed after the visit, so sub-keys that visit adds or removes are taken into account.
        auto children = key->SubKeys();
        // Taken before the move empties key. The ToolKey lives on the heap, so this pointer stays
        // good when the stack vector reallocates.
        const ToolKey* opened = key.get();
        stack.push_back(Frame{opened, std::move(key), std::move(children), 0, parentNameLength});
    }
}

// An existing key is opened instead, and missing keys along the path are created too.
void ToolKey::Create(const RegistryKeyName& name) {
    Close();
    name_ = name;
    fullName_ = nullptr;
    const LONG rc = RegCreateKeyExW(name.root, Wide(name.subKey).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    if (rc != ERROR_SUCCESS) {
        key_ = nullptr;
        Fail(rc, "cannot create " + name.FullName());
    }
}

// May be called again or on a key that was never opened. The name stays, only the handle goes.
void ToolKey::Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
}

// The registry finds names without regard to case but keeps the spelling they were written with,
// so this lists the values and compares names through Fold. When the list ends or fails, the
// caller's spelling is returned.
std::string ToolKey::StoredValueName(std::string_view name) const {
    const std::string folded = Fold(name);
    std::vector<char16_t> stored(kMaxValueNameLength + 1);
    for (DWORD index = 0;; ++index) {
        // Goes in as the buffer's room and comes back as the name's length without its NUL, so it
        // is set anew for each index.
        DWORD length = static_cast<DWORD>(stored.size());
        if (RegEnumValueW(key_, index, stored.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return std::string(name);
        std::string narrow = Narrow(std::u16string_view(stored.data(), length));
        if (Fold(narrow) == folded) return narrow;
    }
}

bool ToolKey::HasValue(std::string_view name) const {
    // Any failure counts as no value, not just a missing one.
    return RegQueryValueExW(key_, Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Asks for the size, then reads the data. Another process may change the value between the two
// calls, so a value that grew starts the loop again, and one that shrank is cut to the size the
// second call reports.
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
                         FullName());
        if (rc != ERROR_SUCCESS) Fail(rc, "cannot read " + std::string(name) + " in " + FullName());
        value.data.resize(size);
        value.name = StoredValueName(name);
        return value;
    }
}

std::vector<ToolValue> ToolKey::Values() const {
    // One pass by index, each value read whole where it is listed.
    std::vector<ToolValue> values;
    std::vector<char16_t> name(kMaxValueNameLength + 1);
    std::string data(256, '\0');
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(name.size());
        DWORD type = REG_NONE;
        DWORD size = static_cast<DWORD>(data.size());
        const LONG rc = RegEnumValueW(key_, index, name.data(), &length, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
        if (rc == ERROR_NO_MORE_ITEMS) return values;
        // Goes round again only when a larger size was reported, otherwise the loop might never
        // end. A value of 300 bytes fails with the first 256, the buffer grows to 300, and the
        // same index is read again; the buffer keeps that size for the values after it.
        if (rc == ERROR_MORE_DATA && size > data.size()) {
            data.resize(size);
            continue;  // the same index again, with room for its data
        }
        if (rc != ERROR_SUCCESS) Fail(rc, "cannot list the values of " + FullName());
        // The buffer may be longer than this value, so only the first size bytes count.
        values.push_back(ToolValue{Narrow(std::u16string_view(name.data(), length)), type, data.substr(0, size)});
        ++index;
    }
}

std::vector<std::string> ToolKey::SubKeys() const {
    std::vector<std::string> names;
    // Room for any name, also one longer than keys may have today.
    std::vector<char16_t> name(kMaxValueNameLength + 1);
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG rc = RegEnumKeyExW(key_, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return names;
        if (rc != ERROR_SUCCESS) Fail(rc, "cannot list the sub-keys of " + FullName());
        names.push_back(Narrow(std::u16string_view(name.data(), length)));
    }
}

void ToolKey::SetValue(std::string_view name, DWORD type, std::string_view data) {
    const LONG rc = RegSetValueExW(key_, Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) Fail(rc, "cannot write " + std::string(name) + " in " + FullName());
}

bool ToolKey::DeleteValue(std::string_view name) {
    const LONG rc = RegDeleteValueW(key_, Wide(name).c_str());
    if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return false;
    if (rc != ERROR_SUCCESS) Fail(rc, "cannot delete " + std::string(name) + " in " + FullName());
    return true;
}

// Works from the root handle without a ToolKey, so it throws by itself instead of through Fail.
bool DeleteKeyTree(const RegistryKeyName& name) {
    const LONG rc = RegDeleteTreeW(name.root, Wide(name.subKey).c_str());
    if (rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND)) return false;
    if (rc != ERROR_SUCCESS)
        throw RegistryToolError{rc, "cannot delete " + name.FullName() + ": " + Describe(rc)};
    return true;
}

}  // namespace mv::registry
