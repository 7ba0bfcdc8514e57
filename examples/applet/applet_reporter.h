#pragma once
// Where the add-in line's desktop programs put their message boxes and beeps:
// one reporter per process, which a program with a window replaces by its own
// dialogs and tests by a recorder. Without one, messages go to standard error.

#include <string>

#include "platform/win32/types.h"

namespace mv::applet {

// Message-box styles and answers, with their platform values.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The caption of the engine and editor clients' failure messages.
inline constexpr char kClientErrorCaption[] = "テンゾ英和！ルリズ翻訳";

class AppletReporter {
public:
    virtual ~AppletReporter() = default;
    // Shows a message box (texts in the ANSI code page); returns the answer.
    virtual int ShowMessage(const std::string& text, const std::string& caption, UINT style) = 0;
    virtual void Beep(UINT type) = 0;
};

// The process's reporter; null puts back the standard-error one. The caller
// keeps the reporter alive while it is installed.
void SetAppletReporter(AppletReporter* reporter);
AppletReporter& CurrentAppletReporter();

inline int ShowAppletMessage(const std::string& text, const std::string& caption, UINT style) {
    return CurrentAppletReporter().ShowMessage(text, caption, style);
}

}  // namespace mv::applet
