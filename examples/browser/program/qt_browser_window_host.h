#pragma once
// The example browser's window as the application object sees it, in Qt:
// the frame is made on demand, commands are direct or queued calls on the
// main thread, and the window's number is its place in this process.

#include <memory>

#include "examples/browser/example_browser_app.h"
#include "examples/browser/program/browser_main_frame.h"

namespace mv::examples {

class QtBrowserWindowHost final : public BrowserWindowHost {
public:
    QtBrowserWindowHost() = default;
    ~QtBrowserWindowHost() override;

    void SetApp(CPiloExampleBrowserApp* app) { app_ = app; }
    BrowserMainFrame* Frame() const { return frame_.get(); }
    // Before the Qt application goes.
    void DestroyMainWindow() { frame_.reset(); }

    bool CreateMainWindow() override;
    bool HasMainWindow() const override { return frame_ != nullptr; }
    void BringMainWindowForward() override;
    void SendCommand(UINT command) override;
    void PostCommand(UINT command) override;
    void PostClose() override;
    long WindowNumber() const override { return frame_ ? windowNumber_ : 0; }
    void EndApplication() override;

private:
    CPiloExampleBrowserApp* app_ = nullptr;
    std::unique_ptr<BrowserMainFrame> frame_;
    long windowNumber_ = 0;
};

}  // namespace mv::examples
