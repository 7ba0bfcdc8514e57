/*
 * Runs a COM preferences editor as if it were modal, with a nested event loop that waits until the
 * editor reports back through MyNotifier. EditorVersions routes each call to the newest interface
 * found, and ChangeCount is read before and after the dialog. The order matters: the editor gets
 * the preferences object before its dialog is shown, and the window is enabled again on both the
 * normal and the failing path.
 */
#include "quick/window/preferences_editor.h"

#include <QEventLoop>

#include "clientbase/appbase/ui_language.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace mv::quick {

namespace {

// Failures travel as exceptions of type HRESULT; success codes other than S_OK pass through.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// The editor seen through each of its versions (any may be missing).
struct EditorVersions {
    // A null editor leaves all four pointers empty, so the calls below return E_NOINTERFACE.
    explicit EditorVersions(IUnknown* editor) {
        if (!editor) return;
        ComPtr<IUnknown> object(editor);
        v4 = object.As<ITranslationPreferencesEditor4>();
        v3 = object.As<ITranslationPreferencesEditor3>();
        v2 = object.As<ITranslationPreferencesEditor2>();
        v1 = object.As<ITranslationPreferencesEditor>();
    }

    // The newest interface present decides: a failure from v4 is returned as it is, and v3 is not
    // tried. The next two methods follow the same rule.
    HRESULT SetFeatureFlag(const char16_t* name, bool on) const {
        Bstr text(name);
        const VARIANT_BOOL flag = on ? VARIANT_TRUE : VARIANT_FALSE;
        if (v4) return v4->SetFeatureFlag(text.Get(), flag);
        if (v3) return v3->SetFeatureFlag(text.Get(), flag);
        if (v2) return v2->SetFeatureFlag(text.Get(), flag);
        if (v1) return v1->SetFeatureFlag(text.Get(), flag);
        return E_NOINTERFACE;
    }
    HRESULT SetPreferencesObject(IDispatch* preferences) const {
        if (v4) return v4->SetPreferencesObject(preferences);
        if (v3) return v3->SetPreferencesObject(preferences);
        if (v2) return v2->SetPreferencesObject(preferences);
        if (v1) return v1->SetPreferencesObject(preferences);
        return E_NOINTERFACE;
    }
    // The browser reaches the editor only through version 4; older versions drop it without an
    // error.
    HRESULT ShowPrefsDialog(LONG window, BSTR title, IDispatch* notifier, IDispatch* browser) const {
        if (v4) return v4->ShowPrefsDialog(window, title, notifier, browser);
        if (v3) return v3->ShowPrefsDialog(window, title, notifier);
        if (v2) return v2->ShowPrefsDialog(window, title, notifier);
        if (v1) return v1->ShowPrefsDialog(window, title, notifier);
        return E_NOINTERFACE;
    }

    ComPtr<ITranslationPreferencesEditor4> v4;
    ComPtr<ITranslationPreferencesEditor3> v3;
    ComPtr<ITranslationPreferencesEditor2> v2;
    ComPtr<ITranslationPreferencesEditor> v1;
};

// An older object's signed count is cast to UINT so that both kinds compare alike. An object with
// neither interface throws E_NOINTERFACE.
UINT ChangeCount(IDispatch* preferences) {
    ComPtr<IDispatch> object(preferences);
    if (auto newer = object.As<ITranslationPreferences2>()) {
        UINT count = 0;
        Check(newer->get_ChangeCount(&count));
        return count;
    }
    if (auto older = object.As<ITranslationPreferences>()) {
        INT count = 0;
        Check(older->GetChangeCount(&count));
        return static_cast<UINT>(count);
    }
    throw E_NOINTERFACE;
}

// Values other than 0 and 1, negative ones included, give 2, so the result is a valid index into
// the three-entry tables.
int LanguageIndex(int uiLanguage) { return uiLanguage == 0 || uiLanguage == 1 ? uiLanguage : 2; }

}  // namespace

// Enables the window if the last reference goes while it is still disabled. The QPointer reads as
// null once the widget has been deleted.
MyNotifier::~MyNotifier() {
    if (!windowEnabled_ && parent_) parent_->setEnabled(true);
}

// done_ is set before finished is called and even when finished is empty, so a notification that
// comes before the wait starts is not lost.
HRESULT MyNotifier::NoteShowPreferencesDialogFinished(IDispatch*) {
    SetWindowEnabled(true);
    done_ = true;
    if (finished) finished();
    return S_OK;
}

void MyNotifier::SetWindowEnabled(bool enabled) {
    // Repeated calls do nothing, so the notifier and ShowPreferencesEditor can both enable the
    // window.
    if (enabled == windowEnabled_) return;
    if (parent_) parent_->setEnabled(enabled);
    windowEnabled_ = enabled;
}

std::string PreferencesEditorTitle(bool storedLocally, int uiLanguage) {
    static const char* const kLocal[3] = {"TenzoVider Avovolation Options", "翻訳設定(TenzoQuick)",
                                          "Opciones de traducción de TenzoQuick"};
    static const char* const kShared[3] = {"Shared Translation Options", "共通翻訳設定",
                                           "Opciones compartidas de traducción de Merovance"};
    return (storedLocally ? kLocal : kShared)[LanguageIndex(uiLanguage)];
}

std::string NoPreferencesEditorText(int uiLanguage) {
    static const char* const kTexts[3] = {
        "The selected translation engine has no associated options editor. You can only use the default settings.",
        "選択された翻訳エンジンには環境設定がありません。出荷時の設定になります。",
        "La máquina de traducción seleccionada no tiene ningún options editor asociado. Sólo se pueden utilizar las "
        "preferencias predeterminadas."};
    return kTexts[LanguageIndex(uiLanguage)];
}

bool SelectPreferencesPanel(IUnknown* editor, const std::u16string& panel) {
    const EditorVersions versions(editor);
    Bstr name{std::u16string_view(panel)};
    // Stays as the result when the editor has only the first version, which is not asked for
    // panels here.
    HRESULT result = E_NOINTERFACE;
    if (versions.v4) {
        result = versions.v4->SelectPanel(name.Get());
    } else if (versions.v3) {
        result = versions.v3->SelectPanel(name.Get());
    } else if (versions.v2) {
        result = versions.v2->SelectPanel(name.Get());
    }
    return SUCCEEDED(result);
}

bool ShowPreferencesEditor(QWidget* parent, IUnknown* editor, IDispatch* preferences, const std::u16string& title,
                           bool setFeatureFlags, IDispatch* dictionaryBrowser,
                           const std::function<int(int, const std::string&, const std::string&)>& alert) {
    const EditorVersions versions(editor);
    if (setFeatureFlags) {
        // The results are dropped on purpose of the flow: a refused flag does not keep the dialog
        // from being shown.
        static_cast<void>(versions.SetFeatureFlag(u"SupportSGML", true));
        static_cast<void>(versions.SetFeatureFlag(u"SupportHTML", true));
    }
    if (!editor) {
        if (alert) alert(303, NoPreferencesEditorText(client::CurrentUILanguage()), "");
        return false;
    }
    ComPtr<MyNotifier> notifier = MakeComObject<MyNotifier>(parent);
    notifier->SetWindowEnabled(false);
    UINT before = 0;
    try {
        Check(versions.SetPreferencesObject(preferences));
        // Read after the preferences were handed over, so a change made by that step does not
        // count as one made in the dialog.
        before = ChangeCount(preferences);
        QEventLoop wait;
        notifier->finished = [&wait] { wait.quit(); };
        Bstr bstrTitle{std::u16string_view(title)};
        const LONG window = parent ? static_cast<LONG>(parent->winId()) : 0;
        IDispatch* callback =
            static_cast<IDispatch*>(static_cast<atl::DispatchImpl<IPreferencesEditorNotifier>*>(notifier.Get()));
        // The notification can arrive inside this call. A quit() sent before exec() does not stop
        // a QEventLoop, so Done() is tested below; without that test the loop could wait for an
        // event that has already passed.
        Check(versions.ShowPrefsDialog(window, bstrTitle.Get(), callback, dictionaryBrowser));
        // Ends with the dialog, or when the application quits (which ends every loop).
        if (!notifier->Done()) wait.exec();
        // The lambda refers to the local loop, which ends with this block, while the editor may
        // still hold the notifier.
        notifier->finished = nullptr;
    } catch (...) {
        // The editor may keep the notifier; the window does not wait for it.
        notifier->finished = nullptr;
        notifier->SetWindowEnabled(true);
        throw;
    }
    // Takes effect when the loop ended because the application quit and no notification had come.
    notifier->SetWindowEnabled(true);
    return ChangeCount(preferences) != before;
}

}  // namespace mv::quick
