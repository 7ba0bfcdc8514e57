/*
 * Reads single registry values through a key that a subclass supplies. Each read wraps OpenKey and
 * CloseKey in a scoped object, fetches into local storage and writes the caller's variable only
 * after type and size have been checked. The wide reader builds on the narrow one.
 */
#include "engine/base/registry_interface.h"

#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry.h"

namespace mv {

namespace {

// Gives the key back however the reader leaves.
class OpenedKey {
public:
    // The owner must outlive this object, since the destructor calls back into it.
    explicit OpenedKey(RegistryInterface& owner) : owner_(owner), key_(owner.OpenKey()) {}
    ~OpenedKey() {
        if (key_) owner_.CloseKey(key_);
    }
    OpenedKey(const OpenedKey&) = delete;
    OpenedKey& operator=(const OpenedKey&) = delete;
    HKEY get() const { return key_; }

private:
    RegistryInterface& owner_;
    HKEY key_;
};

}  // namespace

bool RegistryInterface::ReadString(const char* valueName, std::string& text) {
    OpenedKey key(*this);
    if (!key.get()) return false;
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call reports only type and size, which is enough to reject other
    // types before allocating.
    if (RegQueryValueExA(key.get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ) return false;
    // The extra zero byte guarantees an end for the assignment below, even if all size bytes are
    // filled.
    std::vector<char> buffer(size + 1, '\0');
    DWORD filled = size;
    // The type is checked again because the value may change between the two calls.
    if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &filled) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // A value stored without its NUL is read whole; an embedded NUL ends it.
    text.assign(buffer.data());
    return true;
}

bool RegistryInterface::ReadWideString(const char* valueName, std::u16string& text) {
    std::string narrow;
    if (!ReadString(valueName, narrow)) return false;
    text = ToWide(narrow, CP_ACP);
    return true;
}

bool RegistryInterface::ReadDWord(const char* valueName, DWORD& value) {
    OpenedKey key(*this);
    if (!key.get()) return false;
    DWORD type = 0;
    DWORD read = 0;
    DWORD size = sizeof read;
    if (RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size > sizeof read)
        return false;
    value = read;
    return true;
}

RegistryInterfaceOnKey::~RegistryInterfaceOnKey() {
    // CloseKey does nothing in this class, so the key survives any number of reads and is closed
    // once, here.
    if (key_) RegCloseKey(key_);
}

}  // namespace mv
