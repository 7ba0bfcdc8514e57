#include "examples/browser/program/browser_frame_layout.h"

#include "examples/browser/browser_settings.h"

namespace mv::examples {

namespace {

void ReadDword(HKEY key, const char* name, int& value) {
    DWORD type = 0;
    DWORD number = 0;
    DWORD size = sizeof number;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof number)
        value = static_cast<int>(number);
}

void ReadFlag(HKEY key, const char* name, bool& value) {
    int number = value ? 1 : 0;
    ReadDword(key, name, number);
    value = number != 0;
}

}  // namespace

BrowserFrameLayout LoadBrowserFrameLayout(DWORD productType) {
    BrowserFrameLayout layout;
    HKEY key = OpenSettingsKey("Settings");
    if (!key) return layout;
    if (productType != 1) {
        ReadFlag(key, "VorH", layout.stacked);
        ReadFlag(key, "EngView", layout.englishPane);
        ReadFlag(key, "MemoView", layout.memoPane);
        ReadFlag(key, "ShowInfo", layout.showInfo);
    }
    ReadDword(key, "MainHeight", layout.mainHeight);
    ReadDword(key, "MainWidth", layout.mainWidth);
    ReadDword(key, "JpnHeightV", layout.japaneseHeightV);
    ReadDword(key, "EngHeightV", layout.englishHeightV);
    ReadDword(key, "JpnHeightH", layout.japaneseHeightH);
    ReadDword(key, "EngHeightH", layout.englishHeightH);
    RegCloseKey(key);
    return layout;
}

}  // namespace mv::examples
