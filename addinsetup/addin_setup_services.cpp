/*
 * Finds the add-in folder through the registry and opens help files from it. ShowAddinHelp checks
 * the name and extension before it reads the folder, then tests that the joined path exists, and
 * only then calls the opener.
 */
#include "addinsetup/addin_setup_services.h"

#include "addinsetup/component_list.h"
#include "addinsetup/local_data_folder.h"
#include "addinsetup/office_detection.h"
#include "examples/applet/help_files.h"
#include "platform/win32/registry.h"

namespace mv::addinsetup {

namespace {

// Only text is folded to lower case, and only A to Z, so end must be given in lower case:
// "Guide.CHM" matches ".chm", but nothing matches ".CHM".
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

}  // namespace

std::string GetAddinFolder() {
    std::string folder;
    if (!ReadBoundedString(HKEY_LOCAL_MACHINE, kFileInformationKey, "AddinFolder", 260, folder)) return {};
    // An empty value must stay empty: a separator alone would get past ShowAddinHelp's
    // empty-folder test and point at the root.
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

std::string GetLocalFolder() { return GetLocalFolderPath(); }

bool ShowAddinHelp(HWND parent, const std::string& helpFile) {
    // A caller outside the suite names the file: it must stay inside the add-in folder.
    if (helpFile.empty() || helpFile.find_first_of("/\\") != std::string::npos ||
        helpFile.find("..") != std::string::npos) {
        return false;
    }
    const bool htmlHelp = EndsWithIgnoringCase(helpFile, ".chm");
    if (!htmlHelp && !EndsWithIgnoringCase(helpFile, ".hlp")) return false;
    const std::string folder = GetAddinFolder();
    if (folder.empty()) return false;
    const std::string path = folder + helpFile;
    if (!PathExists(path)) return false;
    return mv::applet::OpenHelpPath(parent, path, htmlHelp ? mv::applet::HELP_CONTEXT : mv::applet::HELP_FORCEFILE);
}

}  // namespace mv::addinsetup
