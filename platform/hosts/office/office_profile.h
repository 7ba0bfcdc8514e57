#pragma once
// The user's office profile and the extensions added to it. unopkg does not
// notice an office running on the profile, so adding or removing refuses
// first while one runs there.

#include <filesystem>
#include <string>
#include <vector>

namespace mv::office {

// $MV_OFFICE_PROFILE, else the office's own per-user folder
// ($XDG_CONFIG_HOME or ~/.config, then libreoffice/4).
std::filesystem::path DefaultOfficeProfile();

// Whether an office process runs on this profile.
bool OfficeRunsOnProfile(const std::filesystem::path& profile);

// The office's options that move the shared extension layer into the profile.
std::vector<std::string> SharedLayerOptions(const std::filesystem::path& profile);
// unopkg's options that make the profile the one it works on. As root
// (where unopkg refuses per-user installs) the shared layer is moved into
// the profile, as the offices started by the supervisor see it.
std::vector<std::string> ProfileOptions(const std::filesystem::path& profile);

// Throw OfficeError with unopkg's output, or the running office's text.
void AddExtensionToProfile(const std::filesystem::path& profile, const std::filesystem::path& oxt);
void RemoveExtensionFromProfile(const std::filesystem::path& profile, const std::string& identifier);
bool ExtensionInProfile(const std::filesystem::path& profile, const std::string& identifier);

}  // namespace mv::office
