/*
 * Runs numbered template dialogs as modal alerts and hands back the number of the button that
 * ended them. SetTexts has to come before DoModal, because the placeholders are filled in
 * OnInitDialog; each derived dialog runs the base step first and then adds its caption or check
 * box. ShowAlertDialog turns a failure into an ordinary result, whereas ShowAlertUnlessSuppressed
 * lets exceptions through to its caller.
 */
#include "clientbase/qt/alert_dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

#include "clientbase/appbase/registry_interface.h"
#include "clientbase/qt/application_info.h"
#include "clientbase/qt/beep.h"
#include "clientbase/ui/alert_texts.h"

namespace mv::client {

namespace {

// The size is settled before the frame is measured, or the centre would be worked out for the old
// size. The available geometry leaves out panels and task bars. Without a screen the dialog stays
// where it is.
void CentreOnDesktop(QWidget* dialog) {
    dialog->adjustSize();
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

// A template without a caption leaves the window title untouched.
void FormatCaption(QWidget* dialog, const DialogTemplate* dialogTemplate, const std::string& title) {
    if (!dialogTemplate || !dialogTemplate->caption) return;
    dialog->setWindowTitle(QString::fromStdString(FormatWithText(dialogTemplate->caption, title)));
}

}  // namespace

AlertDlgs::AlertDlgs(int number, QWidget* parent) : TemplateDialog(number, parent) {}

void AlertDlgs::SetTexts(std::string text0, std::string text1) {
    text0_ = std::move(text0);
    text1_ = std::move(text1);
}

void AlertDlgs::OnInitDialog() {
    // Each replacement works on the text as it stands, so a "^1" brought in
    // by text 0 is filled too; only the first of each is replaced.
    for (QWidget* control : Controls().AllControls()) {
        const std::string text = ControlText(control).toStdString();
        if (text.empty()) continue;
        // With the text "^0: ^1", text 0 "a^1" and text 1 "b", the inner call gives "a^1: ^1" and
        // the outer one "ab: ^1".
        const std::string filled = ReplaceFirst(ReplaceFirst(text, "^0", text0_), "^1", text1_);
        SetControlText(control, QString::fromStdString(filled));
    }
    // Comes after the filling, since the new texts can change the size the dialog needs.
    CentreOnDesktop(this);
}

void AlertDlgs::OnCommand(int id) {
    if (id == 7) {
        EndDialog(7);
        return;
    }
    TemplateDialog::OnCommand(id);
}

RetitleAlertDlg::RetitleAlertDlg(int number, QWidget* parent, std::string title)
    : AlertDlgs(number, parent), title_(std::move(title)) {}

void RetitleAlertDlg::OnInitDialog() {
    AlertDlgs::OnInitDialog();
    FormatCaption(this, Template(), title_);
}

PostEditedDialog::PostEditedDialog(int number, int checkBoxId, std::string preferenceName,
                                   RegistryInterface& preferences, QWidget* parent)
    : AlertDlgs(number, parent),
      checkBoxId_(checkBoxId),
      preferenceName_(std::move(preferenceName)),
      preferences_(preferences) {}

void PostEditedDialog::OnInitDialog() {
    AlertDlgs::OnInitDialog();
    // Starts checked, so pressing OK without touching the box stores 1 and the message stays
    // switched on.
    Controls().SetChecked(checkBoxId_, true);
    FormatCaption(this, Template(), AlertCaptionTitle());
}

void PostEditedDialog::OnOK() {
    preferences_.WriteInt(preferenceName_.c_str(), Controls().IsChecked(checkBoxId_) ? 1 : 0);
    AlertDlgs::OnOK();
}

std::string AlertCaptionTitle() {
    const ApplicationInfo* info = ApplicationInfo::Current();
    if (!info) return {};
    std::string title = info->DisplayTitle();
    return title.empty() ? info->ApplicationName() : title;
}

int ShowAlert(int number, const std::string& text0, const std::string& text1) {
    return ShowAlertDialog(number, nullptr, text0, text1);
}

int ShowAlertDialog(int number, QWidget* parent, const std::string& text0, const std::string& text1) {
    if (number == -1) return 2;
    // The widget may be destroyed while the modal loop runs; the QPointer then turns null and the
    // focus is left alone.
    QPointer<QWidget> focus = QApplication::focusWidget();
    try {
        RetitleAlertDlg dialog(number, parent, AlertCaptionTitle());
        dialog.SetTexts(text0, text1);
        const int result = dialog.DoModal();
        if (focus) focus->setFocus();
        return result;
    } catch (...) {
        if (focus) focus->setFocus();
        Beep(BeepKind::kWarning);
        return 2;
    }
}

void ShowAlertUnlessSuppressed(RegistryInterface& preferences, int number, int checkBoxId,
                               const std::string& preferenceName, bool defaultOn, const std::string& text0,
                               const std::string& text1) {
    bool on = defaultOn;
    preferences.ReadBool(preferenceName.c_str(), on);
    if (!on) {
        Beep(BeepKind::kSimple);
        return;
    }
    PostEditedDialog dialog(number, checkBoxId, preferenceName, preferences);
    dialog.SetTexts(text0, text1);
    dialog.DoModal();
}

}  // namespace mv::client
