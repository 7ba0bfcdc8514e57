#pragma once
// Reading settings from the registry. Which key, and how it is opened and
// closed, is left to subclasses; the readers open it, read one value and give
// the key back on every path.

#include <string>

#include "platform/win32/types.h"

namespace mv {

class RegistryInterface {
public:
    virtual ~RegistryInterface() = default;

    // An open key, or null when it cannot be opened.
    virtual HKEY OpenKey() = 0;
    // Ends the use of a key OpenKey returned.
    virtual void CloseKey(HKEY key) = 0;

    // A REG_SZ value, up to its first NUL. Every failure (key not opened,
    // value missing, another type) gives false and leaves text as it was.
    bool ReadString(const char* valueName, std::string& text);
    // ReadString, converted from the ANSI code page.
    bool ReadWideString(const char* valueName, std::u16string& text);
    // A REG_DWORD value of at most four bytes; false and unchanged otherwise.
    bool ReadDWord(const char* valueName, DWORD& value);
};

// Holds an already opened key, and closes it when destroyed.
class RegistryInterfaceOnKey : public RegistryInterface {
public:
    explicit RegistryInterfaceOnKey(HKEY key) : key_(key) {}
    ~RegistryInterfaceOnKey() override;
    RegistryInterfaceOnKey(const RegistryInterfaceOnKey&) = delete;
    RegistryInterfaceOnKey& operator=(const RegistryInterfaceOnKey&) = delete;

    HKEY OpenKey() override { return key_; }
    void CloseKey(HKEY) override {}

private:
    HKEY key_;
};

}  // namespace mv
