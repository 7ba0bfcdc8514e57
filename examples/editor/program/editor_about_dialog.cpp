/*
 * Fills the about box once, in the constructor, so the product name and version are those found
 * when it was created. The widgets are made without a parent; the layout installed on the dialog
 * hands them over to it, and the dialog deletes them with itself.
 */
#include "examples/editor/program/editor_about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "clientbase/qt/dictionary_credit_label.h"
#include "examples/applet/registry_helpers.h"
#include "examples/applet/version_strings.h"

namespace mv::examples {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    std::string product;
    // The condition runs first and fills product, so the first branch can use it; when the read
    // fails, the fallback text is shown instead.
    productName_ = new QLabel(applet::ReadProductName(product) ? QString::fromStdString(product)
                                                               : QString::fromUtf8("取得できません。"));
    productName_->setObjectName("control1072");
    std::string version;
    std::string description;
    applet::ReadVersionStrings(applet::ProgramFilePath(), version, description);
    auto* program = new QLabel(QString::fromUtf8("例文編集ツール  Version ") + QString::fromStdString(version));
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* texts = new QVBoxLayout;
    texts->addWidget(productName_);
    texts->addWidget(program);
    texts->addWidget(client::NewDictionaryCreditLabel());
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

QString CAboutDlg::ProductNameText() const { return productName_->text(); }

}  // namespace mv::examples
