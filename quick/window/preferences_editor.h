#pragma once
// An engine's preferences editor shown on a preferences object: the window
// stays disabled while the editor's own dialog runs, a small notifier object
// that the editor calls when its dialog has ended enables it again, and the
// change count of the preferences tells whether anything changed. The editor
// is asked for its four interface versions and the newest one is used.

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "interfaces/preferences_editor.h"
#include "interfaces/preferences_editor_dispatch.h"
#include "interfaces/quick.h"
#include "interfaces/quick_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::quick {

// Told by the editor that its dialog ended. The done flag lives here, so a
// call after the caller stopped waiting touches nothing of the caller.
class MyNotifier final : public atl::DispatchObject<atl::DispatchImpl<IPreferencesEditorNotifier>> {
public:
    explicit MyNotifier(QWidget* parent) : parent_(parent) {}

    HRESULT NoteShowPreferencesDialogFinished(IDispatch* prefsEditor) override;
    void SetWindowEnabled(bool enabled);
    bool Done() const { return done_; }
    // Called once the dialog ended.
    std::function<void()> finished;

private:
    ~MyNotifier() override;

    QPointer<QWidget> parent_;
    bool windowEnabled_ = true;
    bool done_ = false;
};

// The texts of the editor's title and of the warning that there is none.
std::string PreferencesEditorTitle(bool storedLocally, int uiLanguage);
std::string NoPreferencesEditorText(int uiLanguage);

// Shows the editor on the preferences and waits (serving events) until its
// dialog ends or the application quits; true when the preferences' change
// count moved. setFeatureFlags: "SupportSGML" and "SupportHTML" are switched
// on first. No editor: warning 303 through `alert` and false. Failures of
// the editor's calls are thrown as HRESULTs; the window is enabled again.
bool ShowPreferencesEditor(QWidget* parent, IUnknown* editor, IDispatch* preferences, const std::u16string& title,
                           bool setFeatureFlags, IDispatch* dictionaryBrowser,
                           const std::function<int(int, const std::string&, const std::string&)>& alert);

// Selects a panel of the editor through the newest version that can; false
// when none can or the call failed.
bool SelectPreferencesPanel(IUnknown* editor, const std::u16string& panel);

}  // namespace mv::quick
