/*
 * Carries the editor process from start to end and decides when it may go. InitInstance joins COM,
 * checks for a running instance, starts the COM server and loads the settings, noting in flags how
 * far it came; ExitInstance reads those flags to undo just that much. In between, calls from COM
 * clients reach the window and its document through the host. The program lives on COM locks and
 * on the user's control of the window, and WindowClosed and UnlockApp each check whether both are
 * gone.
 */
#include "examples/editor/editor_app.h"

#include <atomic>

#include "commonui/initialise_server.h"
#include "examples/applet/applet_hand_over.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/help_files.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/speech_agent_link.h"
#include "examples/editor/com_pilo_example_editor.h"
#include "examples/editor/editor_settings.h"
#include "interfaces/exmeditor_dispatch.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/resources.h"
#include "platform/win32/sync.h"

namespace mv::examples {

namespace {

// Atomic, so that one thread may read it while another sets it. It does not own the application.
std::atomic<CPiloExampleEditorApp*> instance{nullptr};
constexpr WORD kEditorScript = 130;

// A format called Abc becomes application/x-qt-windows-mime;value="Abc".
std::string ClipboardMimeName(const std::string& formatName) {
    return "application/x-qt-windows-mime;value=\"" + formatName + "\"";
}

}  // namespace

CPiloExampleEditorApp* CPiloExampleEditorApp::Instance() { return instance.load(); }
void CPiloExampleEditorApp::SetInstance(CPiloExampleEditorApp* app) { instance.store(app); }

const applet::ComServerDescription& ExampleEditorServerDescription() {
    // Built at the first call and kept for the rest of the process, so the returned reference
    // stays valid.
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        d.scripts = {kEditorScript};
        d.typeLibrary = &interfaces::kPiloExampleEditorLib;
        d.objects = {{CLSID_PiloExampleEditorCom, &MakePiloExampleEditorComFactory}};
        return d;
    }();
    return description;
}

EditorStart CPiloExampleEditorApp::InitInstance(const char* commandLine, const std::string& programPath) {
    // Set before anything can fail, so that ExitInstance also cleans up after a start that was
    // broken off.
    started_ = true;
    // 1. OLE.
    if (FAILED(CoInitialize(nullptr))) {
        // Zeroed, so that a string that cannot be loaded gives an empty message rather than stray
        // bytes.
        char text[256] = {};
        LoadStringA(nullptr, IDS_OLE_INIT_FAILED, text, sizeof text);
        applet::ShowAppletMessage(text, kEditorName, applet::MB_ICONERROR);
        return EditorStart::kFail;
    }
    // Reached with S_FALSE as well, which also has to be balanced by a CoUninitialize.
    oleJoined_ = true;
    // 2. One instance per user: a second start shows the first and ends.
    mutex_ = CreateMutexA(nullptr, TRUE, kEditorMutex);
    // The last error must be read right after CreateMutexA: a mutex that exists already still
    // gives a valid handle, which ExitInstance closes. If no handle comes back at all, the start
    // goes on as if it were the first.
    if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
        secondStart_ = true;
        applet::HandOverToRunningInstance(CLSID_PiloExampleEditorCom);
        return EditorStart::kEnd;
    }
    // 3. The server start, shared with the common interface utility.
    if (commonui::InitialiseServer(comServer_, ExampleEditorServerDescription(), commandLine, programPath) ==
        commonui::ServerInitialisation::kEnd) {
        return EditorStart::kEnd;
    }
    // 6. Clipboard formats, named as Qt names registered formats.
    clipboardFormats_[0] = ClipboardMimeName(kEditorTWClipboardFormat);
    clipboardFormats_[1] = ClipboardMimeName(kEditorTQClipboardFormat);
    // 7. Product type.
    productType_ = applet::ReadProductType();
    // 8. The speech agent, when one is installed.
    if (!speechAgent_) applet::CreateSpeechAgent(speechAgent_);
    // 9 and 10. The component table and the current dictionary.
    LoadComponents();
    startedByCom_ = applet::StartedByCom(commandLine);
    // Set only by a start that went all the way, so only such a start writes SelDict back; an
    // earlier end would otherwise store a choice it had not read.
    serving_ = true;
    return EditorStart::kContinue;
}

void CPiloExampleEditorApp::LoadComponents() {
    ReadComponentTable(components_);
    const DWORD stored = ReadSettingDword("Settings", "SelDict", 0);
    // The choice is an index into the dictionary group, so the table has to be read first. With
    // three dictionaries a stored 2 stays and a stored 3 falls back to 0; an empty group gives 0
    // too.
    selDict_ = stored < components_.GroupCount(kDictionaryGroup) ? static_cast<LONG>(stored) : 0;
}

// Does its work once, and only after InitInstance was called. The server and the speech agent go
// before CoUninitialize, since COM objects must be released while the apartment still exists.
void CPiloExampleEditorApp::ExitInstance() {
    if (!started_ || ended_) return;
    ended_ = true;
    comServer_.Exit();
    speechAgent_.Reset();
    components_.Clear();
    if (serving_) WriteSettingDword("Settings", "SelDict", static_cast<DWORD>(selDict_));
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
    if (oleJoined_) {
        oleJoined_ = false;
        CoUninitialize();
    }
}

void CPiloExampleEditorApp::Show() {
    const bool created = !host_.HasMainWindow();
    if (created && !host_.CreateMainWindow()) return;
    host_.BringMainWindowForward();
    // From now on the last COM lock may go without ending the program; closing the window takes
    // this back.
    userControl_ = true;
    // An example sent before there was a window goes to the new document.
    if (waiting_ && host_.Document()) {
        // Copied and cleared before the call, since SetModifyObject may fill waiting_ again and a
        // reference into it would not survive the reset.
        const ModifyObject example = *waiting_;
        waiting_.reset();
        SetModifyObject(example);
    }
}

bool CPiloExampleEditorApp::ShowHelp(HWND window) {
    if (applet::OpenHelpFile(window, kEditorHelpFile, true, nullptr, applet::HELP_FINDER)) return true;
    applet::ShowAppletMessage(kEditorHelpFailed, kEditorName, applet::MB_OK);
    return false;
}

long CPiloExampleEditorApp::GetHwnd() { return host_.HasMainWindow() ? host_.WindowNumber() : 0; }

// Every command shows the editor first, including 3, which then asks the window to close. The
// others go to the document; if no window could be made there is none, and the answer is S_OK.
HRESULT CPiloExampleEditorApp::CommandEx(LONG command, IDispatch* object) {
    Show();
    if (command == 3) {
        host_.PostClose();
        return S_OK;
    }
    CPiloExampleEditorDoc* doc = host_.Document();
    return doc ? doc->OnCommandEx(command, object) : S_OK;
}

// Only asks the window to close, and the program's end is left to WindowClosed. Without a window
// nothing happens.
long CPiloExampleEditorApp::Quit() {
    if (host_.HasMainWindow()) host_.PostClose();
    return 0;
}

// Only one example can wait: a later one replaces it.
void CPiloExampleEditorApp::SetModifyObject(const ModifyObject& example) {
    CPiloExampleEditorDoc* doc = host_.HasMainWindow() ? host_.Document() : nullptr;
    if (!doc) {
        // The browser shows the editor first; should it not, the first Show
        // takes the last example over.
        waiting_ = example;
        return;
    }
    const auto& t = example.texts;
    doc->SetModifyObject(example.create, example.system, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]);
}

void CPiloExampleEditorApp::SetModifiedID(const std::string& oldId, const std::string& newId,
                                          const std::string& newMemo) {
    CPiloExampleEditorDoc* doc = host_.HasMainWindow() ? host_.Document() : nullptr;
    if (doc) doc->SetModifiedID(oldId, newId, newMemo);
}

void CPiloExampleEditorApp::SetDeletedID(const std::string& db, const std::string& mainCategory,
                                         const std::string& subCategory, const std::string& contentId) {
    CPiloExampleEditorDoc* doc = host_.HasMainWindow() ? host_.Document() : nullptr;
    if (doc) doc->SetDeletedID(db, mainCategory, subCategory, contentId);
}

long CPiloExampleEditorApp::IsDirty() {
    CPiloExampleEditorDoc* doc = host_.HasMainWindow() ? host_.Document() : nullptr;
    return doc && doc->IsModified() ? 1 : 0;
}

// With locks left, the program stays for its COM clients, and the last UnlockApp ends it because
// the user's control is given up here. Without locks it ends at once.
void CPiloExampleEditorApp::WindowClosed() {
    host_.DiscardMainWindow();
    if (locks_ > 0) {
        userControl_ = false;
    } else {
        host_.EndApplication();
    }
}

void CPiloExampleEditorApp::UnlockApp() {
    // With two locks the first call only counts down to 1; the second reaches 0 and ends the
    // program unless the user has the window. A call at 0 changes nothing, so the count never goes
    // negative.
    if (locks_ > 0 && --locks_ == 0 && !userControl_) host_.EndApplication();
}

}  // namespace mv::examples
