#pragma once
// Finding and opening the help files of the add-in line's programs. The
// opening itself goes to a replaceable opener (the platform's document
// opener by default), so that tests see what would be opened.

#include <functional>
#include <string>

#include "platform/win32/messages.h"
#include "platform/win32/types.h"

namespace mv::applet {

// Help commands, with their platform values.
inline constexpr UINT HELP_CONTEXT = 0x1;
inline constexpr UINT HELP_FORCEFILE = 0x9;
inline constexpr UINT HELP_FINDER = 0xB;

inline constexpr char kHelpFileNotFound[] = "ヘルプファイルが見つかりません。";
inline constexpr char kHelpCannotOpen[] = "ヘルプが開けません。";
inline constexpr char kHelpShowFailed[] = "ヘルプファイルの表示に失敗しました";
inline constexpr char kToolbarHelpFile[] = "toolbar.hlp";

// Opens a found help file; true on success.
using HelpOpener = std::function<bool(HWND window, const std::string& path, UINT command)>;
// An empty opener puts back the default one.
void SetHelpOpener(HelpOpener opener);

// The folder of the Japanese help pages beside the programs.
inline constexpr char kHelpPageFolder[] = "Help_J/";

// The help file's path: first in the folder of HKLM SOFTWARE\Merovance\TenzoIP
// HelpFiles, then beside `module` (the program when null), then the help page
// of the same name ending in ".htm" in kHelpPageFolder beside it. Never reports.
bool FindHelpFile(const std::string& fileName, HMODULE module, std::string& path);

// The page "<name of fileName without its extension>.htm" in `folder`, in
// any case.
bool FindHelpPage(const std::string& folder, const std::string& fileName, std::string& path);

// Opens a help file already found through the current opener; true on success.
bool OpenHelpPath(HWND window, const std::string& path, UINT command);

// Finds and opens the file; with `report`, a missing file or a failed open
// is told in a warning box captioned with the product name (or "エラー").
bool OpenHelpFile(HWND window, const std::string& fileName, bool report, HMODULE module, UINT command);

// The toolbars' help file, opened whole; a failure is told once, in an OK
// box captioned with the program's name.
bool ShowToolbarHelp(HWND window, const std::string& caption);

}  // namespace mv::applet
