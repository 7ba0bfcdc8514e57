#pragma once
// Dialogs and pages built from a dialog template: the template's controls
// laid out the Qt way (icon on the left, texts and fields in template order,
// buttons in a row below; a group box frames the controls that follow it up
// to the next group), each findable by its number.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "clientbase/qt/dialog_template.h"

class QWidget;

namespace mv::client {

// The controls of one template inside a widget.
class TemplateControls {
public:
    // Builds the controls into `owner` (which gets a layout); a button calls
    // `command` with its number.
    void Build(QWidget* owner, const DialogTemplate& dialog, std::function<void(int)> command);

    // The control with that number, null when there is none.
    QWidget* Control(int id) const;
    // Every control with a text, numbered or not, in template order.
    const std::vector<QWidget*>& AllControls() const { return all_; }

    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);

private:
    std::map<int, QWidget*> byId_;
    std::vector<QWidget*> all_;
};

// The text a control shows (labels, buttons, check boxes, fields, group boxes).
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);

// A modal dialog from the template of a number in the current user-interface
// language (the name is formed at construction). Button 1 is OK, 2 Cancel;
// Escape and closing the window count as Cancel.
class TemplateDialog : public QDialog {
    Q_OBJECT

public:
    TemplateDialog(int number, QWidget* parent);

    const std::string& TemplateName() const { return templateName_; }
    const DialogTemplate* Template() const { return template_; }

    // Builds the dialog, runs OnInitDialog and the modal loop. The result is
    // the number the dialog ended with, -1 when the template is missing.
    int DoModal();

    QWidget* Control(int id) const { return controls_.Control(id); }
    TemplateControls& Controls() { return controls_; }

    // The number of the dialog's end (1 OK, 2 Cancel, or another button).
    void EndDialog(int result) { done(result); }
    void reject() override { OnCancel(); }

protected:
    // After the controls exist, before the dialog shows.
    virtual void OnInitDialog() {}
    // A button was pressed: 1 runs OnOK, 2 OnCancel, others nothing.
    virtual void OnCommand(int id);
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }

private:
    std::string templateName_;
    const DialogTemplate* template_;
    TemplateControls controls_;
    bool built_ = false;
};

}  // namespace mv::client
