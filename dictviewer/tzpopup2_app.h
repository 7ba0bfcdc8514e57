#pragma once
// The dictionary viewer's application: its main window (made on demand when
// COM started the program, at once when the user did), the applet calls that
// hand it a text and a language pair, the application locks of its applet
// objects, the about box and help.

#include <functional>
#include <string>

#include <QPointer>

#include "dictviewer/main_frame.h"
#include "platform/com/bstr.h"

namespace mv::dictviewer {

class CTZPopup2App {
public:
    CTZPopup2App() = default;
    ~CTZPopup2App();
    CTZPopup2App(const CTZPopup2App&) = delete;
    CTZPopup2App& operator=(const CTZPopup2App&) = delete;

    // The process's application; null before one is installed.
    static CTZPopup2App* Instance();
    static void SetInstance(CTZPopup2App* app);

    // Set when the user started the program: the control is made with the view.
    void SetCreateControlWithView(bool now) { createControlWithView_ = now; }
    bool CreateControlWithView() const { return createControlWithView_; }

    // The main window (frame and view) when there is none yet; the
    // application is then under the user's control.
    bool EnsureMainWindow();
    // Shown (restored when minimized), on top, active.
    void ActivateMainWindow();
    CMainFrame* MainFrame() const { return frame_; }
    // The window goes (before the Qt application does).
    void DestroyMainWindow();

    // The applet's Command: window, forward, then the pair (validated; a pair
    // that is not installed beeps and ends the call) and the text, whose
    // look-up is posted. A failing engine locator fails the call.
    HRESULT Command(BSTR text, BSTR enginePair);
    // A number naming the main window in this process; 0 without one.
    long GetHwnd() const { return frame_ ? windowNumber_ : 0; }
    // A close request to the main window.
    void Quit();

    // The about box (57664) and help (57670).
    void OnAppCommand(int command);
    // The path of the help file: the program's path, its extension "chm".
    static std::string HelpFilePath(const std::string& programPath);
    // Where help is opened; tests replace it.
    static void SetHelpOpener(std::function<bool(const std::string&)> opener);

    // The user's control: without it the last applet object's release ends
    // the program.
    bool UserControl() const { return userControl_; }
    void SetUserControl(bool control) { userControl_ = control; }
    void LockApp() { ++locks_; }
    void UnlockApp();
    int Locks() const { return locks_; }

private:
    QPointer<CMainFrame> frame_;
    long windowNumber_ = 0;
    bool createControlWithView_ = false;
    bool userControl_ = true;
    int locks_ = 0;
};

// The about box's text: the title followed by " (", the file version and
// ")"; the title alone without a version block.
std::string AboutBoxText(const std::string& programPath);

}  // namespace mv::dictviewer
