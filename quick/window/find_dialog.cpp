#include "quick/window/find_dialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace mv::quick {

FindDialog::FindDialog(SearchParameters parameters, QWidget* parent)
    : TemplateDialog(104, parent), parameters_(std::move(parameters)) {}

void FindDialog::OnInitDialog() {
    client::SetControlText(Control(1006), QString::fromStdU16String(parameters_.findText));
    Controls().SetChecked(1003, parameters_.matchCase);
    Controls().SetChecked(1004, parameters_.wholeWordsOnly);
    Controls().SetChecked(1005, !parameters_.wrapAtEnd);
    if (auto* find = qobject_cast<QPushButton*>(Control(1))) find->setDefault(true);
    if (auto* edit = qobject_cast<QLineEdit*>(Control(1006))) {
        connect(edit, &QLineEdit::textChanged, this, [this] { FindTextChanged(); });
        edit->setFocus();
    }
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

}  // namespace mv::quick
