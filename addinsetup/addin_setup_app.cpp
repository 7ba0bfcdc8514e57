/*
 * Drives the window host and the document's operations for the automation class: the bulk runs
 * need a main window, hide it, and post a close when done, while the lock count and the user's
 * control decide when the application ends.
 */
#include "addinsetup/addin_setup_app.h"

#include <atomic>

namespace mv::addinsetup {

namespace {
std::atomic<CPiloAddinSetupApp*> instance{nullptr};
}

CPiloAddinSetupApp* CPiloAddinSetupApp::Instance() { return instance.load(); }
void CPiloAddinSetupApp::SetInstance(CPiloAddinSetupApp* app) { instance.store(app); }

void CPiloAddinSetupApp::ShowMainWindow() {
    if (!host_.HasMainWindow() && !host_.CreateMainWindow()) return;
    host_.BringMainWindowForward();
    userControl_ = true;
}

int CPiloAddinSetupApp::InstallAllAddins() {
    if (!host_.HasMainWindow() && !host_.CreateMainWindow()) return 0;
    host_.HideMainWindow();
    const int result = operations_.InstallAll();
    host_.PostClose();
    return result;
}

int CPiloAddinSetupApp::RemoveAllAddins() {
    if (!host_.HasMainWindow() && !host_.CreateMainWindow()) return 0;
    host_.HideMainWindow();
    host_.StopStatusPolling();
    // Messages off, add-ins and settings removed.
    const int result = operations_.RemoveAll(0, 1, 1);
    host_.PostClose();
    return result;
}

void CPiloAddinSetupApp::UnlockApp() {
    // The test is <= 0 because the count may go negative: with 0 locks, one more release gives -1
    // and still ends the application.
    if (--locks_ <= 0 && !userControl_) host_.EndApplication();
}

}  // namespace mv::addinsetup
