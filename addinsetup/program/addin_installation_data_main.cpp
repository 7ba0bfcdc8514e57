// Writes the add-in manager's installation data: which host classes each
// application's rows name and which add-in libraries of the add-in folder
// belong to them; and the same for the preferences editor's add-in page (the
// word processor rows). The suite's registration step runs it; the programs
// only read these values.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "addinsetup/office_detection.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: %s <add-in folder>\n", argv[0]);
        return 2;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "%s: %s is not a folder\n", argv[0], argv[1]);
        return 1;
    }
    // Stored without a trailing separator, as the add-ins expect it.
    std::filesystem::path stored = folder.lexically_normal();
    if (!stored.has_filename() && stored.has_relative_path()) stored = stored.parent_path();
    if (!mv::addinsetup::WriteInstallationData(stored.string()) ||
        !mv::addinsetup::WritePreferencesEditorInstallationData(stored.string())) {
        std::fprintf(stderr, "%s: the installation data could not be written\n", argv[0]);
        return 1;
    }
    return 0;
}
