#pragma once
// Installing the add-in into the user's mail program: the unpacked extension
// side-loaded into the default profile (a proxy file in its "extensions"
// folder naming the extension's folder) and the native host's manifest in
// the user's native-messaging-hosts folder. The mail program asks the user
// before it enables a side-loaded extension; no preference of the profile
// is changed.

#include <filesystem>
#include <optional>
#include <string_view>

namespace mv::officeaddins::mail {

inline constexpr std::string_view kExtensionId = "tenzo-mail-addin@tenzo.example";
inline constexpr std::string_view kNativeHostName = "tenzo_mail_addin";

// The profile the mail program starts with: the installation's default,
// else the profile marked default, else the only or first one; none without
// a profiles.ini.
std::optional<std::filesystem::path> DefaultMailProfile(const std::filesystem::path& home);

// False when there is no profile or a file cannot be written.
bool InstallMailExtension(const std::filesystem::path& home, const std::filesystem::path& extensionFolder,
                          const std::filesystem::path& hostProgram);
// Removes both files; true when nothing of them is left.
bool UninstallMailExtension(const std::filesystem::path& home);

}  // namespace mv::officeaddins::mail
