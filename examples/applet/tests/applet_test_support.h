/*
 * Lets a test capture messages and beeps instead of showing them, and prepare the registry values
 * that the tested code reads. A test declares the reporter before it runs that code and reads the
 * recorded lists afterwards. The write helpers create missing keys and ignore the registry's
 * results, so a failed write shows only in a later check.
 */
#pragma once
// What the applet tests share: a reporter that records, and registry writes.

#include <string>
#include <vector>

#include "examples/applet/applet_reporter.h"
#include "platform/win32/registry.h"

namespace mv::applet::testing {

struct RecordedMessage {
    std::string text;
    std::string caption;
    UINT style;
};

// Installed for its lifetime.
class RecordingReporter final : public AppletReporter {
public:
    RecordingReporter() { SetAppletReporter(this); }
    // Installs null, not the reporter that was there before: if two lifetimes nest, the end of the
    // inner one takes out the outer one too.
    ~RecordingReporter() override { SetAppletReporter(nullptr); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT style) override {
        messages.push_back({text, caption, style});
        return answer;
    }
    void Beep(UINT type) override { beeps.push_back(type); }

    std::vector<RecordedMessage> messages;
    std::vector<UINT> beeps;
    // What ShowMessage returns; a test changes it to play another button.
    int answer = IDOK;
};

inline void WriteString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    HKEY made = nullptr;
    RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
    // The stored size counts the terminator: "x" takes 2 bytes.
    RegSetValueExA(made, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(made);
}

inline void WriteDword(HKEY root, const std::string& key, const std::string& name, DWORD value) {
    HKEY made = nullptr;
    RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
    RegSetValueExA(made, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(made);
}

inline void WriteBinary(HKEY root, const std::string& key, const std::string& name, const std::vector<BYTE>& value) {
    HKEY made = nullptr;
    RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
    RegSetValueExA(made, name.c_str(), 0, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
    RegCloseKey(made);
}

// Also false for a key that exists but cannot be opened for reading.
inline bool KeyExists(HKEY root, const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != 0) return false;
    RegCloseKey(opened);
    return true;
}

}  // namespace mv::applet::testing
