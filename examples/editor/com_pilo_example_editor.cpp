/*
 * Turns the calls of COM clients into calls on the process's one application object, which owns
 * the window and the document logic. Each method looks the application up anew and, when there is
 * none, still answers success, with zero for a number asked for. Missing out pointers are refused
 * with E_POINTER before the application is asked, except in Inquire, which leaves its argument
 * alone. The object's own lifetime counts as a lock on the application, so releasing it can end
 * the program.
 */
#include "examples/editor/com_pilo_example_editor.h"

#include "examples/applet/version_strings.h"
#include "examples/editor/editor_app.h"
#include "examples/editor/editor_report.h"
#include "interfaces/applet_dispatch.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"

namespace mv::examples {

namespace {

using Table = atl::DispatchImpl<IPiloExampleEditor>;
using applet::AnsiText;

// Null as long as no application has been set, so callers check it each time.
CPiloExampleEditorApp* App() { return CPiloExampleEditorApp::Instance(); }

}  // namespace

PiloExampleEditorCom::PiloExampleEditorCom() {
    if (auto* app = App()) app->LockApp();
}

// Gives back the constructor's lock. When it was the last one and the user does not hold the
// program, UnlockApp ends the application.
PiloExampleEditorCom::~PiloExampleEditorCom() {
    if (auto* app = App()) app->UnlockApp();
}

// The applet interfaces are all answered through the single dual table, named by Via;
// ISupportErrorInfo is a base of its own.
HRESULT PiloExampleEditorCom::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, Via<IPiloVersion, Table>, Via<IAppletInterface, Table>,
                               Via<IAppletInterface2, Table>, Via<IAppletInterface3, Table>,
                               Via<IAppletInterface4, Table>, ISupportErrorInfo>(this, riid, out);
}

HRESULT PiloExampleEditorCom::GetVersion(BSTR* bstrTitle, BSTR* bstrPath, BSTR* bstrVersion) {
    return applet::AnswerVersion(bstrTitle, bstrPath, bstrVersion);
}

HRESULT PiloExampleEditorCom::Show() {
    if (auto* app = App()) app->Show();
    return S_OK;
}

// Number and text are ignored here: any command just shows the editor. Only CommandEx tells
// commands apart.
HRESULT PiloExampleEditorCom::PanelCommand(LONG, BSTR) { return Show(); }
HRESULT PiloExampleEditorCom::Command(LONG, BSTR) { return Show(); }

HRESULT PiloExampleEditorCom::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    auto* app = App();
    *hwnd = app ? static_cast<LONG>(app->GetHwnd()) : 0;
    return S_OK;
}

HRESULT PiloExampleEditorCom::Inquire(LONG* /*bResult*/) {
    // Success without an answer, as the browser's clients expect of the editor.
    return S_OK;
}

HRESULT PiloExampleEditorCom::ShowEx(IDispatch*) { return Show(); }
HRESULT PiloExampleEditorCom::PanelCommandEx(LONG, BSTR, IDispatch*) { return Show(); }

// The command text is dropped; the number and the object go on, and the application's result goes
// back to the client.
HRESULT PiloExampleEditorCom::CommandEx(LONG lCommand, BSTR /*bstrCommand*/, IDispatch* dispInterface) {
    auto* app = App();
    return app ? app->CommandEx(lCommand, dispInterface) : S_OK;
}

HRESULT PiloExampleEditorCom::Quit(LONG* lReturn) {
    if (!lReturn) return E_POINTER;
    auto* app = App();
    *lReturn = app ? app->Quit() : 0;
    return S_OK;
}

HRESULT PiloExampleEditorCom::SetModifyObject(LONG bCreate, LONG lSystem, BSTR bstrID, BSTR bstrDB,
                                              BSTR bstrMainCategory, BSTR bstrSubCategory, BSTR bstrTitleJ,
                                              BSTR bstrTitleE, BSTR bstrTextJ, BSTR bstrTextE, BSTR bstrMemo) {
    auto* app = App();
    if (!app) return S_OK;
    ModifyObject example;
    example.create = bCreate;
    example.system = lSystem;
    // The order is fixed: the application passes the texts on to the document by position, from
    // the ID at 0 to the memo at 8.
    const BSTR texts[] = {bstrID,      bstrDB,     bstrMainCategory, bstrSubCategory, bstrTitleJ,
                          bstrTitleE,  bstrTextJ,  bstrTextE,        bstrMemo};
    // The texts are converted copies, not the client's BSTRs, because the application may keep the
    // example until a window exists, long after this call.
    for (int i = 0; i < 9; ++i) example.texts[i] = AnsiText(texts[i]);
    app->SetModifyObject(example);
    ReportEditorEvent("SetModifyObject returns " + example.texts[0]);
    return S_OK;
}

// Unlike an example from SetModifyObject, this news is not kept for later: without a main window
// the application drops it.
HRESULT PiloExampleEditorCom::SetModifiedID(BSTR bstrOldID, BSTR bstrNewID, BSTR bstrNewMemo) {
    if (auto* app = App()) app->SetModifiedID(AnsiText(bstrOldID), AnsiText(bstrNewID), AnsiText(bstrNewMemo));
    return S_OK;
}

HRESULT PiloExampleEditorCom::SetDeletedID(BSTR bstrDB, BSTR bstrMainCategory, BSTR bstrSubCategory,
                                           BSTR bstrContentID) {
    if (auto* app = App()) {
        app->SetDeletedID(AnsiText(bstrDB), AnsiText(bstrMainCategory), AnsiText(bstrSubCategory),
                          AnsiText(bstrContentID));
    }
    return S_OK;
}

HRESULT PiloExampleEditorCom::IsDirty(LONG* bDirty) {
    if (!bDirty) return E_POINTER;
    auto* app = App();
    *bDirty = app ? app->IsDirty() : 0;
    return S_OK;
}

HRESULT PiloExampleEditorCom::IsDialog(LONG* bDialog) {
    if (!bDialog) return E_POINTER;
    auto* app = App();
    *bDialog = app ? app->ModalDialog() : 0;
    return S_OK;
}

// Only the editor's own interface is named; the applet interfaces get S_FALSE although
// QueryInterface answers them.
HRESULT PiloExampleEditorCom::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_IPiloExampleEditor ? S_OK : S_FALSE;
}

ComPtr<IClassFactory> MakePiloExampleEditorComFactory() { return atl::ClassFactory<PiloExampleEditorCom>::Create(); }

}  // namespace mv::examples
