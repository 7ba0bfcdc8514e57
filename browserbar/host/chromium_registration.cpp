#include "browserbar/host/chromium_registration.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <json/value.h>
#include <json/writer.h>

#include "browserbar/host/extension_origin.h"

namespace mv::browserbar::host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kExtensionFolderName = "PiloBrowserBar";

fs::path ExtensionLink(const ChromiumFolders& folders) { return folders.extensions / kExtensionFolderName; }

fs::path HostManifest(const ChromiumFolders& folders) {
    return folders.nativeHosts / (std::string(kHostName) + ".json");
}

// Writes beside the target and renames, so Chromium never reads half a file.
bool WriteFileAtomically(const fs::path& target, const std::string& text) {
    fs::path temporary = target;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

bool LinkAtomically(const fs::path& link, const fs::path& target) {
    fs::path temporary = link;
    temporary += ".new";
    std::error_code error;
    fs::remove(temporary, error);
    fs::create_directory_symlink(target, temporary, error);
    if (error) return false;
    fs::rename(temporary, link, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

}  // namespace

ChromiumFolders SystemChromiumFolders() {
    fs::path root = "/";
    if (const char* chosen = std::getenv("MEROVANCE_CHROMIUM_ROOT"); chosen && *chosen) root = chosen;
    return {root / "usr/share/chromium/extensions", root / "etc/chromium/native-messaging-hosts"};
}

std::string HostManifestText(const fs::path& hostProgram) {
    Json::Value manifest(Json::objectValue);
    manifest["name"] = std::string(kHostName);
    manifest["description"] = "PiloBrowserBar";
    manifest["path"] = hostProgram.string();
    manifest["type"] = "stdio";
    manifest["allowed_origins"].append(std::string(kExtensionOrigin));
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, manifest) + "\n";
}

bool RegisterIntoChromium(const ChromiumFolders& folders, const fs::path& extension, const fs::path& hostProgram) {
    if (!extension.is_absolute() || !hostProgram.is_absolute()) return false;
    std::error_code error;
    fs::create_directories(folders.extensions, error);
    if (error) return false;
    fs::create_directories(folders.nativeHosts, error);
    if (error) return false;
    // A folder of that name that is not our link is someone else's: left alone.
    fs::path link = ExtensionLink(folders);
    if (fs::exists(fs::symlink_status(link)) && !fs::is_symlink(fs::symlink_status(link))) return false;
    return LinkAtomically(link, extension) && WriteFileAtomically(HostManifest(folders), HostManifestText(hostProgram));
}

bool UnregisterFromChromium(const ChromiumFolders& folders) {
    std::error_code error;
    bool removed = true;
    fs::path link = ExtensionLink(folders);
    if (fs::is_symlink(fs::symlink_status(link))) removed = fs::remove(link, error) && !error;
    fs::remove(HostManifest(folders), error);
    return removed && !error;
}

}  // namespace mv::browserbar::host
