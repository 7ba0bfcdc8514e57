#pragma once
// The bar in the user's own Chromium, written only under the user's home:
// the host manifest in the user data folder's NativeMessagingHosts, and an
// entry in its "External Extensions" folder that names the packed extension,
// which Chromium installs at its next start. Removing the entry makes
// Chromium uninstall the extension at its next start.

#include <filesystem>
#include <string>

namespace mv::browserbar::host {

struct ChromiumFolders {
    std::filesystem::path externalExtensions;
    std::filesystem::path nativeHosts;
};

// Chromium's user data folder: $CHROME_CONFIG_HOME/chromium, else
// $XDG_CONFIG_HOME/chromium, else ~/.config/chromium; empty without a home.
std::filesystem::path UserChromiumDataFolder();
// The two folders inside it.
ChromiumFolders ChromiumFoldersOf(const std::filesystem::path& dataFolder);
ChromiumFolders UserChromiumFolders();

// The host manifest: our host program, allowed to the extension's origin alone.
std::string HostManifestText(const std::filesystem::path& hostProgram);
// The external-extension entry: the packed extension and its version.
std::string ExternalEntryText(const std::filesystem::path& packedExtension);

// Writes the host manifest and the external-extension entry, replacing what
// an earlier registration left; both paths must be absolute and the packed
// extension must exist. False when a folder cannot be written.
bool RegisterIntoChromium(const ChromiumFolders& folders, const std::filesystem::path& packedExtension,
                          const std::filesystem::path& hostProgram);

// Removes both files; what is already gone is no failure.
bool UnregisterFromChromium(const ChromiumFolders& folders);

// Both files are in place.
bool IsRegisteredInChromium(const ChromiumFolders& folders);

}  // namespace mv::browserbar::host
