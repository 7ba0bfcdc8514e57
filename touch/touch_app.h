#pragma once
// The touch window's application object: the popup's life as the applet
// protocol drives it (a touch request makes the window hidden and hands the
// request to it, a close request closes it or waits for the idle pass), the
// idle passes, and the application locks that keep a COM-started program
// alive until the user has taken control.

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "touch/main_frame.h"

namespace mv::touch {

class CPiloTouchApp {
public:
    explicit CPiloTouchApp(FrameEnvironment environment = {}) : environment_(std::move(environment)) {}
    ~CPiloTouchApp();
    CPiloTouchApp(const CPiloTouchApp&) = delete;
    CPiloTouchApp& operator=(const CPiloTouchApp&) = delete;

    static CPiloTouchApp* Instance();
    static void SetInstance(CPiloTouchApp* app);

    // Command(0): the window (made hidden when there is none) gets the text and command 113.
    void TouchRequest(const std::string& text);
    // Command(1).
    void RequestClose();
    // The frame's idle pass: the close request first, else one translation step.
    bool OnIdle();

    // The popup made by the new-document command, shown or hidden.
    bool PrepareWindow(bool show);
    CMainFrame* Frame() const { return frame_; }
    // Before the window system goes.
    void DestroyWindow();
    long WindowNumber() const { return frame_ ? 1 : 0; }

    bool UserControl() const { return userControl_; }
    void SetUserControl(bool control) { userControl_ = control; }
    void LockApp() { ++locks_; }
    void UnlockApp();
    int Locks() const { return locks_; }
    // What ends the application when the last lock goes without user control.
    void SetEndApplication(std::function<void()> end) { endApplication_ = std::move(end); }

private:
    FrameEnvironment environment_;
    QPointer<CMainFrame> frame_;
    bool closeRequest_ = false;
    bool userControl_ = true;
    int locks_ = 0;
    std::function<void()> endApplication_;
};

}  // namespace mv::touch
