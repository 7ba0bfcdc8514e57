#pragma once
// The user's office profile and the extensions in its user layer, the layer
// every start of the office on that profile reads. The work is done by a
// headless office of our own on the profile, so adding, removing or listing
// refuses while another office runs there.

#include <filesystem>
#include <string>
#include <vector>

namespace mv::office {

// $MV_OFFICE_PROFILE, else the office's own per-user folder
// ($XDG_CONFIG_HOME or ~/.config, then libreoffice/4).
std::filesystem::path DefaultOfficeProfile();

// Whether an office process runs on this profile.
bool OfficeRunsOnProfile(const std::filesystem::path& profile);

// Throw OfficeError with the office's text. An added extension counts only
// once the office lists it as deployed; a removed one once it no longer does.
void AddExtensionToProfile(const std::filesystem::path& profile, const std::filesystem::path& oxt);
void RemoveExtensionFromProfile(const std::filesystem::path& profile, const std::string& identifier);
bool ExtensionInProfile(const std::filesystem::path& profile, const std::string& identifier);

}  // namespace mv::office
