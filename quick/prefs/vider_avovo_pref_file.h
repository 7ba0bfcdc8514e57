#pragma once
// TenzoQuick's own settings, in the key "TenzoQuick Preferences" below
// HKEY_CURRENT_USER\Software\Merovance\TenzoMulti\TenzoQuick. Every read or write opens the key (making
// what is missing) and closes it again, so a key deleted while the program
// runs comes back at the next access and nothing is ever cached. A value of
// the wrong type counts as missing.

#include <string>

#include "clientbase/appbase/pref_file.h"
#include "platform/win32/types.h"

namespace mv::quick {

// A yes/no value: REG_DWORD, true when not 0, written as 1 or 0.
struct BoolOption {
    const char* name;
    bool defaultValue;
};

// A number: REG_DWORD of 4 bytes.
struct DWordOption {
    const char* name;
    DWORD defaultValue;
};

// CW_USEDEFAULT: the system chooses the window's place.
inline constexpr DWORD kUseDefaultPosition = 0x80000000u;

inline constexpr BoolOption kAppFloats{"AppFloats", false};
inline constexpr BoolOption kSrcFromClipboard{"SrcFromClipboard", false};
inline constexpr BoolOption kShowStatusBar{"ShowStatusBar", true};
inline constexpr BoolOption kShowSrcWindow{"ShowSrcWindow", true};
inline constexpr DWordOption kMainWindowTop{"MainWindowTop", kUseDefaultPosition};
inline constexpr DWordOption kMainWindowLeft{"MainWindowLeft", kUseDefaultPosition};
inline constexpr DWordOption kMainWindowWidth{"MainWindowWidth", 400};
inline constexpr DWordOption kMainWindowHeight{"MainWindowHeight", 300};
inline constexpr BoolOption kShowMenuBar{"ShowMenuBar", true};
inline constexpr DWordOption kAutoTranslate{"AutoTranslate", 1};
inline constexpr DWordOption kBringAppToFrontWhenXlateCompletes{"BringAppToFrontWhenXlateCompletes", 1};
inline constexpr BoolOption kAllowSmartCutAndPaste{"AllowSmartCutAndPaste", true};
inline constexpr BoolOption kAllowDragAndDropOfText{"AllowDragAndDropOfText", true};
inline constexpr BoolOption kFindWordNotFoundAlertNotification{"FindWordNotFoundAlertNotification", true};
inline constexpr BoolOption kTaskBarIcon{"TaskBarIcon", true};
inline constexpr BoolOption kWindowPinned{"WindowPinned", true};
inline constexpr DWordOption kUseHotKey{"UseHotKey", 0};
inline constexpr DWordOption kHotKey{"HotKey", 0x651};
inline constexpr DWordOption kTickCount{"TickCount", 750};
inline constexpr BoolOption kUseSplitterHandV{"UseSplitterHandV", true};
inline constexpr DWordOption kResidentCommand{"ResidentCommand", 0};
inline constexpr BoolOption kAutoResizeCommand{"AutoResizeCommand", false};
inline constexpr BoolOption kFindWrapAtEnd{"FindWrapAtEnd", true};
inline constexpr BoolOption kFindMatchCaseExact{"FindMatchCaseExact", false};
inline constexpr BoolOption kFindMatchWholeWordsOnly{"FindMatchWholeWordsOnly", false};
inline constexpr const char* kFindText = "FindText";
inline constexpr const char* kCurrentLanguagePair = "CurrentLanguagePair";
inline constexpr const char* kCurrentEngineFullName = "CurrentEngineFullName";

class ViderAvovoPrefFile : public client::PrefFile {
public:
    // Names the key and creates it.
    ViderAvovoPrefFile();

    // The stored value, or the option's default when it is missing or of
    // another type. Nothing is written back.
    bool Read(const BoolOption& option);
    DWORD Read(const DWordOption& option);
    // The stored string, empty when missing.
    std::string ReadText(const char* name);

    void Write(const BoolOption& option, bool value);
    void Write(const DWordOption& option, DWORD value);
};

}  // namespace mv::quick
