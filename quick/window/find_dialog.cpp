/*
 * Moves search parameters between the controls of two dialogs and each dialog's own copy.
 * FindDialog only fills its copy, for the caller to read through Parameters(), while ReplaceDialog
 * stores the parameters at each button press and drives the pane itself. In both, an empty find
 * text disables the search buttons.
 */
#include "quick/window/find_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "quick/window/main_window_edit_view.h"

namespace mv::quick {

FindDialog::FindDialog(SearchParameters parameters, QWidget* parent)
    : TemplateDialog(104, parent), parameters_(std::move(parameters)) {}

void FindDialog::OnInitDialog() {
    client::SetControlText(Control(1006), QString::fromStdU16String(parameters_.findText));
    Controls().SetChecked(1003, parameters_.matchCase);
    Controls().SetChecked(1004, parameters_.wholeWordsOnly);
    // Check box 1005 shows the opposite of wrapAtEnd, so the value is negated here and once more
    // when OnOK reads it back.
    Controls().SetChecked(1005, !parameters_.wrapAtEnd);
    if (auto* find = qobject_cast<QPushButton*>(Control(1))) find->setDefault(true);
    if (auto* edit = qobject_cast<QLineEdit*>(Control(1006))) {
        connect(edit, &QLineEdit::textChanged, this, [this] { FindTextChanged(); });
        edit->setFocus();
    }
    // The text was set before the connection was made, so the button's first state has to be
    // worked out by hand.
    FindTextChanged();
}

void FindDialog::FindTextChanged() {
    parameters_.findText = client::ControlText(Control(1006)).toStdU16String();
    if (QWidget* find = Control(1)) find->setEnabled(!parameters_.findText.empty());
}

void FindDialog::OnOK() {
    parameters_.findText = client::ControlText(Control(1006)).toStdU16String();
    parameters_.matchCase = Controls().IsChecked(1003);
    parameters_.wholeWordsOnly = Controls().IsChecked(1004);
    parameters_.wrapAtEnd = !Controls().IsChecked(1005);
    EndDialog(1);
}

ReplaceDialog::ReplaceDialog(SearchParameters parameters, MainWindowEditView& pane)
    : TemplateDialog(105, &pane), parameters_(std::move(parameters)), pane_(pane) {}

void ReplaceDialog::OnInitDialog() {
    client::SetControlText(Control(1006), QString::fromStdU16String(parameters_.findText));
    Controls().SetChecked(1003, parameters_.matchCase);
    Controls().SetChecked(1004, parameters_.wholeWordsOnly);
    Controls().SetChecked(1005, !parameters_.wrapAtEnd);
    if (auto* find = qobject_cast<QPushButton*>(Control(1001))) find->setDefault(true);
    for (int id : {1006, 1007}) {
        if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) {
            // ReadControls does not take the replace text; OnCommand reads that from control 1007
            // at the moment of use.
            connect(edit, &QLineEdit::textChanged, this, [this] {
                ReadControls();
                UpdateButtons();
            });
        }
    }
    if (QWidget* edit = Control(1006)) edit->setFocus();
    ReadControls();
    UpdateButtons();
}

void ReplaceDialog::ReadControls() {
    parameters_.findText = client::ControlText(Control(1006)).toStdU16String();
    parameters_.matchCase = Controls().IsChecked(1003);
    parameters_.wholeWordsOnly = Controls().IsChecked(1004);
    parameters_.wrapAtEnd = !Controls().IsChecked(1005);
}

void ReplaceDialog::UpdateButtons() {
    for (int id : {1001, 1008, 1009}) {
        if (QWidget* button = Control(id)) button->setEnabled(!parameters_.findText.empty());
    }
}

void ReplaceDialog::OnCommand(int id) {
    // Other ids go to the base class before anything is read or stored.
    if (id != 1001 && id != 1008 && id != 1009) {
        TemplateDialog::OnCommand(id);
        return;
    }
    ReadControls();
    ViderAvovoPrefFile prefs;
    // The pane calls below are given neither the find text nor the flags, so the preferences are
    // written before them.
    SaveSearchParameters(prefs, parameters_);
    const std::u16string replacement = client::ControlText(Control(1007)).toStdU16String();
    switch (id) {
        case 1001: pane_.FindAgain(); break;
        case 1008:
            if (pane_.ReplaceOnce(replacement)) {
                pane_.ensureCursorVisible();
            } else {
                pane_.ShowNotFound(false);
            }
            break;
        default: pane_.ReplaceAll(replacement); break;
    }
}

}  // namespace mv::quick
