/*
 * Exposes the process's single preferences sheet through a COM applet object. The first Command
 * creates the sheet and owns it through sheet_, while TheSheet gives other applet objects in the
 * process a weak pointer to it. Showing and hiding the sheet add and drop a reference, so a
 * visible sheet keeps its owner alive after clients have let go.
 */
#include "options/app/tenzo_common_preferences_editor.h"

#include <algorithm>

#include <QPointer>

#include "clientbase/qt/app_base.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/sync.h"

namespace mv::options {

namespace {

using Table = atl::DispatchImpl<ITenzoAppletInterface>;

FontOptions::LanguageSource& TestLanguages() {
    static FontOptions::LanguageSource languages;
    return languages;
}

// The QPointer turns null when the sheet is destroyed, so a later Command makes a new one instead
// of using a dead pointer.
QPointer<ConfigDialog>& TheSheet() {
    static QPointer<ConfigDialog> sheet;
    return sheet;
}

// Taken by the first Command and kept for the process: another process's
// Command then shows nothing, this process's own shows its sheet again.
bool ThisProcessOwnsTheSheet() {
    static const bool owned = [] {
        HANDLE mutex = CreateMutexA(nullptr, TRUE, kSheetMutex);
        // CreateMutexA also succeeds for a name that exists; only the error code, read straight
        // after it, tells the two cases apart.
        return mutex && GetLastError() != ERROR_ALREADY_EXISTS;
    }();
    return owned;
}

}  // namespace

CTenzoCommonPreferencesEditor::CTenzoCommonPreferencesEditor() = default;

CTenzoCommonPreferencesEditor::~CTenzoCommonPreferencesEditor() {
    // The last release may come from the sheet's own hiding: it goes later.
    if (sheet_) {
        // The sheet outlives this object until the event loop deletes it, so its link back is cut
        // first.
        sheet_->ForgetOwner();
        sheet_.release()->deleteLater();
    }
}

HRESULT CTenzoCommonPreferencesEditor::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, ISupportErrorInfo>(this, riid, out);
}

HRESULT CTenzoCommonPreferencesEditor::Command(LONG, BSTR, BSTR) {
    if (!ThisProcessOwnsTheSheet()) return S_OK;
    ConfigDialog* sheet = TheSheet();
    if (!sheet) {
        sheet_ = std::make_unique<ConfigDialog>(this, TestLanguages());
        sheet_->OnInitDialog();
        TheSheet() = sheet_.get();
        sheet = sheet_.get();
        if (auto* app = client::AppBase::Instance()) app->TagWindow(sheet);
    }
    // A later client of this process sees the sheet already made.
    if (sheet->isMinimized()) sheet->showNormal();
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    return S_OK;
}

HRESULT CTenzoCommonPreferencesEditor::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    // The handle is narrowed to LONG and raised to at least 1, so 0 keeps its meaning of no sheet.
    ConfigDialog* sheet = TheSheet();
    *hwnd = sheet ? std::max<LONG>(1, static_cast<LONG>(sheet->winId())) : 0;
    return S_OK;
}

HRESULT CTenzoCommonPreferencesEditor::Quit(LONG*) { return E_NOTIMPL; }

HRESULT CTenzoCommonPreferencesEditor::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID_ITenzoAppletInterface ? S_OK : S_FALSE;
}

// Calls must come in pairs. Release may destroy this object, so nothing may touch a member after
// it.
void CTenzoCommonPreferencesEditor::SheetVisibilityChanged(bool visible) {
    if (visible) {
        AddRef();
    } else {
        Release();
    }
}

void CTenzoCommonPreferencesEditor::OwnerClosed(bool cancelled) {
    if (!sheet_) return;
    // Saving comes before hiding, because hiding can drop the last reference and destroy this
    // object.
    if (!cancelled) sheet_->SaveAllPages();
    sheet_->hide();
}

void CTenzoCommonPreferencesEditor::SetLanguageSourceForTesting(FontOptions::LanguageSource languages) {
    TestLanguages() = std::move(languages);
}

ConfigDialog* ProcessSheet() { return TheSheet(); }

ComPtr<IClassFactory> MakeTenzoCommonPreferencesEditorFactory() {
    return atl::ClassFactory<CTenzoCommonPreferencesEditor>::Create();
}

}  // namespace mv::options
