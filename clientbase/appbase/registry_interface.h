#pragma once
// Typed reads and writes of named values on one registry key. A subclass says
// which key and how long it stays open; every access opens it, works and
// gives it back. Reads fail (false, out argument untouched) on a key that
// cannot be had, a missing value or a value of another type; writes are
// silent.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/registry.h"

namespace mv::client {

class RegistryInterface {
public:
    virtual ~RegistryInterface() = default;

    // REG_SZ only; the text ends at its first NUL.
    bool ReadString(const char* name, std::string& text);
    // ReadString, then from the ANSI code page.
    bool ReadWideString(const char* name, std::u16string& text);
    // REG_DWORD of exactly 4 bytes only.
    bool ReadDWord(const char* name, DWORD& value);
    // ReadDWord as value != 0; on false the flag keeps the caller's default.
    bool ReadBool(const char* name, bool& flag);
    // A non-empty REG_BINARY value, exactly its size.
    bool ReadBinary(const char* name, std::vector<BYTE>& bytes);

    // REG_SZ with its terminating NUL.
    void WriteString(const char* name, std::string_view text);
    void WriteWideString(const char* name, std::u16string_view text);
    void WriteInt(const char* name, LONG value);
    void WriteBinary(const char* name, const void* bytes, std::size_t size);
    void DeleteValue(const char* name);

protected:
    RegistryInterface() = default;
    RegistryInterface(const RegistryInterface&) = delete;
    RegistryInterface& operator=(const RegistryInterface&) = delete;

    // A key for one access, or null when it cannot be had.
    virtual HKEY OpenKey() = 0;
    // Gives back a key from OpenKey.
    virtual void CloseKey(HKEY key) = 0;

private:
    class Access;
};

}  // namespace mv::client
