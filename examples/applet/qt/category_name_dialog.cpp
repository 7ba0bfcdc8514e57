/*
 * Asks for a name in one field, where a single textChanged handler updates both the stored name
 * and the OK button, so Name() holds the typed text once the box closes, after Cancel as well.
 */
#include "examples/applet/qt/category_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mv::applet {

CCategoryNameDlg::CCategoryNameDlg(QWidget* parent, const QString& caption, const QString& prompt) : QDialog(parent) {
    setWindowTitle(caption);
    auto* label = new QLabel(prompt);
    label->setObjectName("control1028");
    field_ = new QLineEdit;
    field_->setObjectName("control1029");
    ok_ = new QPushButton("OK");
    ok_->setDefault(true);
    // textChanged does not fire for the field's initial empty state, so the button starts disabled
    // here.
    ok_->setEnabled(false);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // toStdString gives UTF-8, so Name() is UTF-8 too.
        name_ = text.toStdString();
        ok_->setEnabled(!text.isEmpty());
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

}  // namespace mv::applet
