#pragma once
// Alerts: the small modal dialogs through which the programs tell the user
// anything. Each is the template of its number in the current user-interface
// language; the first "^0" and the first "^1" of every control's text are
// filled with the two argument texts, and the caption's "%s" with the
// program's title.

#include <string>

#include "clientbase/qt/template_dialog.h"

namespace mv::client {

class RegistryInterface;

class AlertDlgs : public TemplateDialog {
    Q_OBJECT

public:
    explicit AlertDlgs(int number, QWidget* parent = nullptr);

    void SetTexts(std::string text0, std::string text1);

protected:
    // Centres on the desktop and fills the placeholders.
    void OnInitDialog() override;
    // Button 7 (No in some templates) ends the dialog with 7.
    void OnCommand(int id) override;

private:
    std::string text0_;
    std::string text1_;
};

// An alert whose caption is formatted with a title.
class RetitleAlertDlg : public AlertDlgs {
    Q_OBJECT

public:
    RetitleAlertDlg(int number, QWidget* parent, std::string title);

protected:
    void OnInitDialog() override;

private:
    std::string title_;
};

// An alert with a check box saying the message may be shown again; OK stores
// the box's state as 1 or 0 under a preference name, Cancel stores nothing.
class PostEditedDialog : public AlertDlgs {
    Q_OBJECT

public:
    PostEditedDialog(int number, int checkBoxId, std::string preferenceName, RegistryInterface& preferences,
                     QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int checkBoxId_;
    std::string preferenceName_;
    RegistryInterface& preferences_;
};

// The program's title for captions: ApplicationInfo's display title, or its
// application name when that is empty; empty without an ApplicationInfo.
std::string AlertCaptionTitle();

// ShowAlertDialog without a parent.
int ShowAlert(int number, const std::string& text0, const std::string& text1);
// Shows the alert modally and gives the focus back to where it was. The
// result is the button's number (1 OK or Yes, 2 Cancel or No, 7), 2 for
// number -1 (nothing shown), -1 when the template is missing; any failure
// beeps (warning) and gives 2.
int ShowAlertDialog(int number, QWidget* parent, const std::string& text0, const std::string& text1);

// Shows a PostEditedDialog unless the boolean preference (default when
// missing) says the message is switched off; then it only beeps.
void ShowAlertUnlessSuppressed(RegistryInterface& preferences, int number, int checkBoxId,
                               const std::string& preferenceName, bool defaultOn, const std::string& text0,
                               const std::string& text1);

}  // namespace mv::client
