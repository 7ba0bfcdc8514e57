/*
 * Names, writes, removes and looks for two small JSON files that tell Chromium of the host program
 * and the packed extension. A caller first gets a ChromiumFolders value, then hands it to the
 * register, unregister or check function; nothing is kept between calls. A pair with an empty
 * folder makes these three return false before the disk is touched. The file names come from
 * constants, so registering again replaces the same files that removal later looks for.
 */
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

fs::path ExternalEntry(const ChromiumFolders& folders) {
    return folders.externalExtensions / (std::string(kExtensionId) + ".json");
}

fs::path HostManifest(const ChromiumFolders& folders) {
    return folders.nativeHosts / (std::string(kHostName) + ".json");
}

std::string JsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    return Json::writeString(builder, value) + "\n";
}

// Writes beside the target and renames, so Chromium never reads half a file.
bool WriteFileAtomically(const fs::path& target, const std::string& text) {
    fs::path temporary = target;
    // Appended to the whole name (x.json becomes x.json.new), so the file lies in the target's own
    // folder and the rename stays within one file system.
    temporary += ".new";
    {
        // A failed open leaves the stream failed, so the flush test covers opening and writing
        // too; the block's end closes the file before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

// A variable set to an empty string counts as unset, so the choice of folder falls through to the
// next one.
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

}  // namespace

fs::path UserChromiumDataFolder() {
    fs::path config;
    if (const char* chosen = Variable("CHROME_CONFIG_HOME")) {
        config = chosen;
    } else if (const char* xdg = Variable("XDG_CONFIG_HOME")) {
        config = xdg;
    } else if (const char* home = Variable("HOME")) {
        config = fs::path(home) / ".config";
    } else {
        return {};
    }
    return config / "chromium";
}

ChromiumFolders ChromiumFoldersOf(const fs::path& dataFolder) {
    return {dataFolder / "External Extensions", dataFolder / "NativeMessagingHosts"};
}

ChromiumFolders UserChromiumFolders() {
    const fs::path data = UserChromiumDataFolder();
    // An empty path must not reach ChromiumFoldersOf: joined with the folder names it would give
    // relative paths that pass the later empty() checks.
    return data.empty() ? ChromiumFolders{} : ChromiumFoldersOf(data);
}

std::string HostManifestText(const fs::path& hostProgram) {
    Json::Value manifest(Json::objectValue);
    manifest["name"] = std::string(kHostName);
    manifest["description"] = "PiloBrowserBar";
    manifest["path"] = hostProgram.string();
    manifest["type"] = "stdio";
    manifest["allowed_origins"].append(std::string(kExtensionOrigin));
    return JsonText(manifest);
}

std::string ExternalEntryText(const fs::path& packedExtension) {
    Json::Value entry(Json::objectValue);
    entry["external_crx"] = packedExtension.string();
    entry["external_version"] = std::string(kExtensionVersion);
    return JsonText(entry);
}

bool RegisterIntoChromium(const ChromiumFolders& folders, const fs::path& packedExtension, const fs::path& hostProgram) {
    if (folders.externalExtensions.empty() || folders.nativeHosts.empty()) return false;
    // Both paths are stored as text for another process, whose working folder may differ.
    if (!packedExtension.is_absolute() || !hostProgram.is_absolute()) return false;
    std::error_code error;
    if (!fs::is_regular_file(packedExtension, error)) return false;
    // The error code is tested, not the result, which is false also when the folder already
    // exists.
    fs::create_directories(folders.externalExtensions, error);
    if (error) return false;
    fs::create_directories(folders.nativeHosts, error);
    if (error) return false;
    // The host first: an extension that starts finds it.
    return WriteFileAtomically(HostManifest(folders), HostManifestText(hostProgram)) &&
           WriteFileAtomically(ExternalEntry(folders), ExternalEntryText(packedExtension));
}

bool UnregisterFromChromium(const ChromiumFolders& folders) {
    if (folders.externalExtensions.empty() || folders.nativeHosts.empty()) return false;
    // Two codes, since a successful second removal would clear the first one's error.
    std::error_code entryError;
    std::error_code manifestError;
    fs::remove(ExternalEntry(folders), entryError);
    fs::remove(HostManifest(folders), manifestError);
    return !entryError && !manifestError;
}

bool IsRegisteredInChromium(const ChromiumFolders& folders) {
    if (folders.externalExtensions.empty() || folders.nativeHosts.empty()) return false;
    // Picks the overloads that don't throw; a file whose state can't be read counts as absent.
    std::error_code error;
    return fs::is_regular_file(ExternalEntry(folders), error) && fs::is_regular_file(HostManifest(folders), error);
}

}  // namespace mv::browserbar::host
