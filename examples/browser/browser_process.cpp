/*
 * Runs the start and end of the browser process around its window. Start joins COM, claims the
 * single-instance mutex, starts the COM server and only then prepares settings, clipboard names,
 * product type and speech agent. A start that ends early therefore never reaches the settings
 * reset. End undoes what Start acquired, using the mutex handle and the COM flag to tell what
 * there is to undo.
 */
#include "examples/browser/browser_process.h"

#include "examples/applet/applet_hand_over.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/speech_agent_link.h"
#include "examples/browser/browser_settings.h"
#include "examples/browser/com_pilo_example_browser.h"
#include "interfaces/applet_dispatch.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/sync.h"

namespace mv::examples {

namespace {

// Resource ids of the registry scripts.
constexpr WORD kAppIdScript = 132;
constexpr WORD kClassScript = 131;

}  // namespace

// For example, PiloTWTransEditor_NoCleanup becomes application/x-PiloTWTransEditor_NoCleanup.
std::string ClipboardMimeType(const std::string& formatName) { return "application/x-" + formatName; }

// The description is built on the first call and kept, so the returned reference stays valid for
// later calls.
const applet::ComServerDescription& ExampleBrowserServerDescription() {
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        d.scripts = {kAppIdScript, kClassScript};
        d.typeLibrary = &interfaces::kPiloExampleBrowserLib;
        d.objects = {{CLSID_ComPiloExampleBrowser, &MakeComPiloExampleBrowserFactory}};
        return d;
    }();
    return description;
}

BrowserStart BrowserProcess::Start(const char* commandLine, const std::string& programPath) {
    // 1. OLE.
    if (FAILED(CoInitialize(nullptr))) {
        applet::ShowAppletMessage(kOleInitFailed, kApplicationName, applet::MB_ICONERROR);
        return BrowserStart::kFail;
    }
    // Set only after CoInitialize succeeded, because each successful call needs exactly one
    // CoUninitialize, which End makes.
    oleJoined_ = true;
    // 2. One instance per user: a second start shows the first and ends,
    // whatever its own command line says.
    mutex_ = CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    // GetLastError must directly follow CreateMutexA, since any call in between could replace the
    // code. An existing mutex still yields a handle, which End closes. If no mutex could be made,
    // the start goes on as a first instance.
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        secondStart_ = true;
        // The outcome is only recorded; this start ends even when the hand-over fails.
        handedOver_ = applet::HandOverToRunningInstance(CLSID_ComPiloExampleBrowser);
        return BrowserStart::kEnd;
    }
    // 3. COM server start.
    switch (comServer_.Start(ExampleBrowserServerDescription(), commandLine, programPath)) {
        case applet::ComServerStartResult::kSwitchDone:
            return BrowserStart::kEnd;
        case applet::ComServerStartResult::kFailed:
            return BrowserStart::kFail;
        case applet::ComServerStartResult::kServing:
            break;
    }
    // 5. Settings of an earlier major version go.
    ResetSettingsAfterUpgrade(programPath);
    // 7. Clipboard formats.
    clipboardFormats_[0] = ClipboardMimeType(kTreeClipboardFormat);
    clipboardFormats_[1] = ClipboardMimeType(kTWClipboardFormat);
    clipboardFormats_[2] = ClipboardMimeType(kTQClipboardFormat);
    // 8. Product type.
    productType_ = applet::ReadProductType();
    // 9. The speech agent, when one is installed.
    if (!speechAgent_) applet::CreateSpeechAgent(speechAgent_);
    startedByCom_ = applet::StartedByCom(commandLine);
    return BrowserStart::kContinue;
}

void BrowserProcess::End() {
    comServer_.Exit();
    // The agent is a COM pointer and has to be released before CoUninitialize below.
    speechAgent_.Reset();
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
    // Clearing the flag keeps the destructor's call of End from leaving COM a second time.
    if (oleJoined_) {
        oleJoined_ = false;
        CoUninitialize();
    }
}

}  // namespace mv::examples
