#pragma once
// What the tests that start the mail program share: a fresh profile it opens
// from a temporary home, the add-in's host key, and the requests the native
// host was sent.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::officeaddins::mail {

// The profile dir/profile, opened by the mail program whose home is
// dir/home, with side-loaded extensions taken without the user's consent;
// `prefs` adds user_pref lines.
void WriteTestProfile(const std::filesystem::path& dir, const std::string& prefs = "");

// The host key as the add-in's registration leaves it (or with another load behaviour).
void WriteHostKey(DWORD loadBehavior);

// The native messages kept in `file` on their way to the host; none without it.
std::vector<nlohmann::json> HostRequestsIn(const std::filesystem::path& file);

}  // namespace mv::officeaddins::mail
