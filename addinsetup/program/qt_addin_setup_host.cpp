/*
 * Owns the document, commands, frame and dialogs behind the application object, and builds and
 * destroys them as one set. InstallAll works on the window's document and so needs
 * CreateMainWindow first, while RemoveAll uses a document of its own and needs no window. Close
 * and quit requests are queued on the Qt event loop, so they take effect after the caller has
 * returned.
 */
#include "addinsetup/program/qt_addin_setup_host.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <string>

#include "addinsetup/standins/proxy_configure_standin.h"
#include "addinsetup/standins/speech_agent_client.h"
#include "addinsetup/window/addin_dialogs.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/document_commands.h"
#include "examples/applet/registry_helpers.h"
#include "platform/win32/registry.h"

#include "addinsetup/program/document_operations.h"

namespace mv::addinsetup {

namespace {

// Each call overwrites the value of the same name, so only the latest arguments are kept. A
// failure is ignored: recording must not stop the operation itself.
void RecordCall(const char* name, const std::string& arguments) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRecordedCallsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(arguments.c_str()),
                   static_cast<DWORD>(arguments.size() + 1));
    RegCloseKey(key);
}

}  // namespace

bool QtAddinSetupHost::CreateMainWindow() {
    if (!app_) return false;
    CPiloAddinSetupDoc::Setup setup;
    setup.speechAgent = AppletSpeechAgentFactory();
    doc_ = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
    // The proxies are switched through their configuration stand-ins.
    doc_->SetProxyConfigureFactory(ProxyRunningConfigureFactory());
    commands_ = std::make_unique<DocumentCommands>(*doc_);
    frame_ = std::make_unique<CMainFrame>(*commands_, static_cast<int>(applet::ReadProductType()));
    CMainFrame* frame = frame_.get();
    dialogs_ = std::make_unique<WindowDialogs>(frame);
    doc_->SetDialogs(dialogs_.get());
    CPiloAddinSetupApp* app = app_;
    // A closed frame ends the program when the user has control of it; a
    // COM-started one ends when its client lets go.
    frame->SetCloseHandler([frame, app] {
        frame->hide();
        if (app->UserControl()) QCoreApplication::quit();
    });
    frame->View()->OnInitialUpdate();
    return true;
}

void QtAddinSetupHost::DestroyMainWindow() {
    // The document must let go of the dialogs before they are destroyed. The frame refers to the
    // commands and the commands to the document, so they go in that order. Without a window every
    // step does nothing.
    if (doc_) doc_->SetDialogs(nullptr);
    frame_.reset();
    dialogs_.reset();
    commands_.reset();
    if (doc_) doc_->ReleaseResources();
    doc_.reset();
}

void QtAddinSetupHost::BringMainWindowForward() {
    if (!frame_) return;
    if (frame_->isMinimized()) {
        frame_->showNormal();
    } else {
        frame_->hide();
        frame_->show();
    }
    frame_->raise();
    frame_->activateWindow();
}

void QtAddinSetupHost::HideMainWindow() {
    if (frame_) frame_->hide();
}

void QtAddinSetupHost::PostClose() {
    if (!frame_) return;
    CMainFrame* frame = frame_.get();
    // The frame is the context object: if it is destroyed before the queued call runs, Qt drops
    // the call.
    QMetaObject::invokeMethod(frame, [frame] { frame->close(); }, Qt::QueuedConnection);
}

void QtAddinSetupHost::EndApplication() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

int QtAddinSetupHost::InstallAll() {
    RecordCall("InstallAll", "1");
    // Without a window there is no document, and the result is 0 although the call has been
    // recorded.
    if (!doc_) return 0;
    // The window stays hidden for the caller: no message may wait for a click.
    const int kept = doc_->interactive();
    doc_->SetInteractive(0);
    const int result = doc_->InstallAll();
    doc_->SetInteractive(kept);
    return result;
}

int QtAddinSetupHost::RemoveAll(int messages, int removeAddins, int removeSettings) {
    // The removal after the start-up question, RemoveAll(0, 1, 1), is recorded as "0,1,1".
    RecordCall("RemoveAll",
               std::to_string(messages) + "," + std::to_string(removeAddins) + "," + std::to_string(removeSettings));
    return RemoveAllOnDocument(messages, removeAddins, removeSettings);
}

}  // namespace mv::addinsetup
