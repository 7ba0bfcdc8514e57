#pragma once
// The mail proxy's resource strings (Shift_JIS) and its warning box.

#include <functional>
#include <string>

#include "platform/win32/types.h"

namespace mv::mail {

// The strings of resources/PiloMailProxy/strings.txt.
inline constexpr UINT IDS_PROJNAME = 100;
inline constexpr UINT IDS_TRAY_TIP = 101;
inline constexpr UINT IDS_REPORT_ENGINE_PROBLEM = 102;
inline constexpr UINT IDS_REPORT_PARSE_FAILED = 103;
inline constexpr UINT IDS_REPORT_ENGINE_ERROR = 104;
inline constexpr UINT IDS_REPORT_RESULT_FAILED = 105;
inline constexpr UINT IDS_SERVER_NOT_FOUND = 106;
inline constexpr UINT IDS_SETTINGS_CONFLICT = 107;

// String `id` of `module` in Shift_JIS, loaded whole whatever its length;
// false when there is no such string.
bool LoadResourceString(HINSTANCE module, UINT id, std::string& text);
// The same from the program's own resources.
bool LoadResourceString(UINT id, std::string& text);

// Shows a warning (Shift_JIS text) and returns when the user has closed it.
// The program installs the real box; until then the text goes to stderr.
using WarningBoxHook = std::function<void(const std::string& text)>;
void SetWarningBoxHook(WarningBoxHook hook);
void WarningBox(const std::string& text);

}  // namespace mv::mail
