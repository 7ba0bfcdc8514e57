#pragma once
// The bar in Debian's Chromium: the unpacked extension linked into the
// system extension folder (Chromium's start script loads every folder
// there) and the host manifest in the system native-messaging folder.
// MEROVANCE_CHROMIUM_ROOT, when set, moves both folders under it.

#include <filesystem>
#include <string>

namespace mv::browserbar::host {

struct ChromiumFolders {
    std::filesystem::path extensions;
    std::filesystem::path nativeHosts;
};

// /usr/share/chromium/extensions and /etc/chromium/native-messaging-hosts,
// under MEROVANCE_CHROMIUM_ROOT when it is set.
ChromiumFolders SystemChromiumFolders();

// The host manifest: our host program, allowed to the extension's origin alone.
std::string HostManifestText(const std::filesystem::path& hostProgram);

// Links the extension folder and writes the host manifest, replacing what an
// earlier registration left; both paths must be absolute. False when a
// folder cannot be written.
bool RegisterIntoChromium(const ChromiumFolders& folders, const std::filesystem::path& extension,
                          const std::filesystem::path& hostProgram);

// Removes the link and the manifest; what is already gone is no failure.
bool UnregisterFromChromium(const ChromiumFolders& folders);

}  // namespace mv::browserbar::host
