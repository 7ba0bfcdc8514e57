/*
 * Finds the help for an add-in and opens it, or tells the user why that did not work. The folder
 * is read from the registry on each call and the file name comes from the identity. Two places are
 * tried in order, and an empty path afterwards means that neither had it. A std::exception thrown
 * on the way is turned into the add-in's error box.
 */
#include "officeaddins/common/addin_help.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "examples/applet/help_files.h"
#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/registry_key.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins {

std::string ReadAddinFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFileInformationKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
    RegistryKey closer(key);
    DWORD type = 0;
    DWORD size = 0;
    // Called twice: with no buffer this only asks for the type and byte count, which size the
    // buffer for the real read.
    if (RegQueryValueExA(key, kAddinFolderValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if (type != REG_SZ || size == 0) return {};
    std::vector<char> buffer(size);
    // The value can change between the two calls, so the type is checked again. One that has grown
    // fails here and counts as no folder.
    if (RegQueryValueExA(key, kAddinFolderValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    // The size counts a stored terminator: "/opt/a" written with its NUL is 7 bytes and comes back
    // as 6 characters.
    std::string folder(buffer.data(), std::min<std::size_t>(size, buffer.size()));
    while (!folder.empty() && folder.back() == '\0') folder.pop_back();
    return folder;
}

void OpenAddinHelp(const AddinIdentity& identity) {
    try {
        const std::string folder = ReadAddinFolder();
        const std::string name = ToNarrow(identity.helpFile, CP_UTF8);
        std::string path;
        if (!folder.empty()) {
            path = folder + "/" + name;
            // The help here is a page per add-in beside the programs: without
            // the named file, the page of the same name.
            std::error_code error;
            // The error_code form answers false for a path that cannot be examined, where the
            // other form would throw.
            if (!std::filesystem::is_regular_file(path, error) &&
                !applet::FindHelpPage(folder + "/" + applet::kHelpPageFolder, name, path)) {
                // The path still names the missing file, and only an empty one leads to the "not
                // found" box below.
                path.clear();
            }
        }
        // A help button that does nothing leaves the user guessing: say why.
        if (path.empty()) {
            ShowAddinMessage(ToWide(applet::kHelpFileNotFound, CP_UTF8), MessageIcon::Warning);
        } else if (!applet::OpenHelpPath(nullptr, path, kHelpContents)) {
            ShowAddinMessage(ToWide(applet::kHelpCannotOpen, CP_UTF8), MessageIcon::Warning);
        }
    } catch (const std::exception& error) {
        ReportAddinError(identity, error, u"");
    }
}

}  // namespace mv::officeaddins
