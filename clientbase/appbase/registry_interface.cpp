/*
 * Every public method builds an Access, which borrows a key from the subclass for the length of
 * that call. Reads first ask for a value's type and size, then fetch the data into a local and
 * check again, because another process may change the value in between. The caller's argument is
 * assigned only after all checks pass.
 */
#include "clientbase/appbase/registry_interface.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/codepage.h"

namespace mv::client {

// One access: the key from OpenKey, given back on every way out.
class RegistryInterface::Access {
public:
    explicit Access(RegistryInterface& file) : file_(file), key_(file.OpenKey()) {}
    ~Access() {
        // A null key was never lent, so it is not given back.
        if (key_) file_.CloseKey(key_);
    }
    // A copy would give the same key back twice.
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;

    HKEY key() const { return key_; }

private:
    RegistryInterface& file_;
    HKEY key_;
};

namespace {

// The type and byte size of a value, without its data.
bool QueryShape(HKEY key, const char* name, DWORD& type, DWORD& size) {
    // With no data buffer the query reports only type and size.
    type = REG_NONE;
    size = 0;
    return RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

}  // namespace

bool RegistryInterface::ReadString(const char* name, std::string& text) {
    Access access(*this);
    if (!access.key()) return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!QueryShape(access.key(), name, type, size) || type != REG_SZ) return false;
    // Sized from the first query. If the value has grown since then, the second query fails for
    // lack of room and the read returns false.
    std::string buffer(size, '\0');
    if (RegQueryValueExA(access.key(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer.resize(std::min<std::size_t>(size, buffer.size()));
    // The stored size usually counts the NUL: "ab" comes as 3 bytes and gives 2 characters. A
    // value stored without one still ends properly, because c_str() adds its own; a value of 0
    // bytes gives an empty text and true.
    text.assign(buffer.c_str(), std::strlen(buffer.c_str()));
    return true;
}

bool RegistryInterface::ReadWideString(const char* name, std::u16string& text) {
    std::string narrow;
    if (!ReadString(name, narrow)) return false;
    text = ToWide(narrow, CP_ACP);
    return true;
}

bool RegistryInterface::ReadDWord(const char* name, DWORD& value) {
    Access access(*this);
    if (!access.key()) return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (!QueryShape(access.key(), name, type, size) || type != REG_DWORD || size != sizeof(DWORD)) return false;
    // A local takes the data, so value keeps the caller's content when the second query fails.
    DWORD read = 0;
    if (RegQueryValueExA(access.key(), name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(DWORD))
        return false;
    value = read;
    return true;
}

bool RegistryInterface::ReadBool(const char* name, bool& flag) {
    DWORD value = 0;
    if (!ReadDWord(name, value)) return false;
    flag = value != 0;
    return true;
}

bool RegistryInterface::ReadBinary(const char* name, std::vector<BYTE>& bytes) {
    Access access(*this);
    if (!access.key()) return false;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // An empty value counts as a failed read, so a true result means at least one byte.
    if (!QueryShape(access.key(), name, type, size) || type != REG_BINARY || size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (RegQueryValueExA(access.key(), name, nullptr, &type, buffer.data(), &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        return false;
    // The second query sets size to the bytes really copied, fewer if the value shrank in between.
    buffer.resize(size);
    bytes = std::move(buffer);
    return true;
}

void RegistryInterface::WriteString(const char* name, std::string_view text) {
    Access access(*this);
    if (!access.key()) return;
    // A string_view need not end in a NUL, so the copy supplies it, and size() + 1 stores it:
    // "abc" writes 4 bytes.
    const std::string data(text);
    RegSetValueExA(access.key(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
}

void RegistryInterface::WriteWideString(const char* name, std::u16string_view text) {
    // Uses the same code page as ReadWideString; characters that it lacks do not survive the round
    // trip.
    WriteString(name, ToNarrow(text, CP_ACP));
}

void RegistryInterface::WriteInt(const char* name, LONG value) {
    Access access(*this);
    if (!access.key()) return;
    // A negative number keeps its bit pattern: -1 is stored as 0xFFFFFFFF, and ReadDWord returns
    // it as that unsigned value.
    const DWORD data = static_cast<DWORD>(value);
    RegSetValueExA(access.key(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

void RegistryInterface::WriteBinary(const char* name, const void* bytes, std::size_t size) {
    Access access(*this);
    if (!access.key()) return;
    RegSetValueExA(access.key(), name, 0, REG_BINARY, static_cast<const BYTE*>(bytes), static_cast<DWORD>(size));
}

void RegistryInterface::DeleteValue(const char* name) {
    Access access(*this);
    if (!access.key()) return;
    RegDeleteValueA(access.key(), name);
}

}  // namespace mv::client
