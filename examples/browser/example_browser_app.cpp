/*
 * Turns the applet calls into requests to the window host and decides when the program may end.
 * Show makes the window if needed, and Command builds on Show before it posts a search. The user's
 * control flag and the lock count together decide whether the last unlock ends the application.
 */
#include "examples/browser/example_browser_app.h"

#include <atomic>

namespace mv::examples {

namespace {
std::atomic<CPiloExampleBrowserApp*> instance{nullptr};
}

CPiloExampleBrowserApp* CPiloExampleBrowserApp::Instance() { return instance.load(); }
void CPiloExampleBrowserApp::SetInstance(CPiloExampleBrowserApp* app) { instance.store(app); }

void CPiloExampleBrowserApp::Show() {
    bool created = false;
    if (!host_.HasMainWindow()) {
        if (!host_.CreateMainWindow()) return;
        created = true;
    }
    host_.BringMainWindowForward();
    // Sent, not posted, so a new window is initialised before Command can post its search.
    if (created) host_.SendCommand(ID_INITIALIZE);
    userControl_ = true;
}

void CPiloExampleBrowserApp::Command(const std::string& text) {
    Show();
    autoSearchText_ = text;
    if (!autoSearchText_.empty() && host_.HasMainWindow()) host_.PostCommand(ID_AUTOSEARCH);
}

long CPiloExampleBrowserApp::GetHwnd() {
    userControl_ = true;
    return host_.HasMainWindow() ? host_.WindowNumber() : 0;
}

long CPiloExampleBrowserApp::Quit() {
    if (host_.HasMainWindow()) host_.PostClose();
    return 0;
}

void CPiloExampleBrowserApp::UnlockApp() {
    // An unlock without a lock is ignored. The application ends only when the count drops from 1
    // to 0 and the user has no control.
    if (locks_ > 0 && --locks_ == 0 && !userControl_) host_.EndApplication();
}

}  // namespace mv::examples
