#pragma once
// Registry fixtures of the add-in manager's tests: components with server files.

#include <optional>
#include <string>

#include <vector>

#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/running_check.h"
#include "examples/applet/tests/applet_test_support.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup::testing {

using mv::applet::testing::KeyExists;
using mv::applet::testing::WriteDword;
using mv::applet::testing::WriteString;

// Registers `progID` with a class whose LocalServer32 is `server`.
inline void RegisterClass(const std::string& progID, const std::string& classId, const std::string& server,
                          const char* serverKind = "LocalServer32") {
    WriteString(HKEY_CLASSES_ROOT, progID + "\\CLSID", "", classId);
    WriteString(HKEY_CLASSES_ROOT, "CLSID\\" + classId + "\\" + serverKind, "", server);
}

// A REG_DWORD value; none when the key or the value is missing.
inline std::optional<DWORD> ReadDword(HKEY root, const std::string& path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
    return value;
}
inline std::optional<DWORD> Dword(const char* path, const char* name) { return ReadDword(HKEY_CURRENT_USER, path, name); }

// Window titles and process images as a test sets them.
class ListedSources final : public RunningSources {
public:
    Windows WindowTitles(std::vector<std::string>& out, std::string&) override {
        out = titles;
        return Windows::kListed;
    }
    bool ProcessImages(std::vector<std::string>& out) override {
        out = images;
        return true;
    }
    void OfficeRuns() {
        titles = {"Untitled 1 - LibreOffice Writer"};
        images = {"/usr/lib/libreoffice/program/soffice.bin"};
    }
    std::vector<std::string> titles;
    std::vector<std::string> images;
};

// The names of the keys under the browser's MenuExt key.
inline std::vector<std::string> BrowserKeys() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBrowserMenuExtKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

}  // namespace mv::addinsetup::testing

#include <filesystem>

namespace mv::addinsetup::testing {

// A made-up installation: a program that reports `reported` for --version
// (and counts its runs in <folder>/runs), with the files that mark the host.
inline std::string FakeProgram(const std::filesystem::path& program, const std::string& reported) {
    const auto runs = program.parent_path() / "runs";
    mv::testing::WriteFile(program, "#!/bin/sh\necho x >> '" + runs.string() + "'\necho '" + reported + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return program.string();
}

inline std::string FakeOffice(const std::filesystem::path& root, const std::string& version) {
    for (const char* file : {"types.rdb", "libswlo.so", "libsclo.so", "libsdlo.so"}) {
        mv::testing::WriteFile(root / "program" / file, "");
    }
    return FakeProgram(root / "program/soffice", "LibreOffice " + version + " 40(Build:2)");
}

inline std::string FakeThunderbird(const std::filesystem::path& root, const std::string& version) {
    mv::testing::WriteFile(root / "application.ini", "[App]\n");
    return FakeProgram(root / "thunderbird", "Mozilla Thunderbird " + version);
}

inline std::string FakeChromium(const std::filesystem::path& root, const std::string& version) {
    mv::testing::WriteFile(root / "resources.pak", "");
    return FakeProgram(root / "chromium", "Chromium " + version + " ");
}

}  // namespace mv::addinsetup::testing
