#pragma once
// The example browser's application object: the main window's life as the
// applet protocol drives it, the pending search text, and the application
// locks that keep a COM-started program alive. The window itself lives
// behind BrowserWindowHost, which the program's frame implements.

#include <string>

#include "interfaces/applet.h"
#include "platform/win32/types.h"

namespace mv::examples {

// Commands the application sends to the main window.
inline constexpr UINT ID_INITIALIZE = 35007;  // load the engine, settings and bookmarks
inline constexpr UINT ID_AUTOSEARCH = 35009;  // search AutoSearchText

// What the application needs of its main window and of the process.
class BrowserWindowHost {
public:
    virtual ~BrowserWindowHost() = default;
    // The new-document command: document, frame and view; false on failure.
    virtual bool CreateMainWindow() = 0;
    virtual bool HasMainWindow() const = 0;
    // Restored when minimised, else shown; then raised and activated.
    virtual void BringMainWindowForward() = 0;
    // Handled before the call returns.
    virtual void SendCommand(UINT command) = 0;
    // Handled on the main thread after the current call has returned.
    virtual void PostCommand(UINT command) = 0;
    // A close request, handled later as any close of the frame.
    virtual void PostClose() = 0;
    // A number naming the main window in this process; 0 when there is none.
    virtual long WindowNumber() const = 0;
    // The last application lock went while the user had no control.
    virtual void EndApplication() = 0;
};

class CPiloExampleBrowserApp {
public:
    explicit CPiloExampleBrowserApp(BrowserWindowHost& host) : host_(host) {}
    CPiloExampleBrowserApp(const CPiloExampleBrowserApp&) = delete;
    CPiloExampleBrowserApp& operator=(const CPiloExampleBrowserApp&) = delete;

    // The process's application object; null before one is installed.
    static CPiloExampleBrowserApp* Instance();
    static void SetInstance(CPiloExampleBrowserApp* app);

    // The applet protocol's members.
    void Show();
    void Command(const std::string& text);
    long GetHwnd();
    long Quit();

    const std::string& AutoSearchText() const { return autoSearchText_; }

    // The speech agent the process holds; null when none is installed.
    IAppletInterface* SpeechAgent() const { return speechAgent_; }
    void SetSpeechAgent(IAppletInterface* agent) { speechAgent_ = agent; }

    // The user's control: once taken, the release of the last COM object no
    // longer ends the application.
    bool UserControl() const { return userControl_; }
    void SetUserControl(bool userControl) { userControl_ = userControl; }

    // One lock per live applet object.
    void LockApp() { ++locks_; }
    void UnlockApp();
    int Locks() const { return locks_; }

private:
    BrowserWindowHost& host_;
    std::string autoSearchText_;
    bool userControl_ = true;
    int locks_ = 0;
    IAppletInterface* speechAgent_ = nullptr;
};

}  // namespace mv::examples
