/*
 * Fills two template dialogs as they open: one runs a caller's callback once after a short delay
 * and then closes itself, the other turns rows collected beforehand into a three-column list. Rows
 * have to be added before the dialog opens, because the list is filled in OnInitDialog alone.
 */
#include "options/addin_dialogs.h"

#include <QHeaderView>
#include <QLayout>
#include <QTimer>
#include <QTreeWidget>

#include "options/font_options.h"

namespace mv::options {

namespace {

constexpr int kRemovalDelayMs = 500;

// Base-class arguments are evaluated before the base constructor runs, so the templates are
// registered before TemplateDialog receives the id.
int Registered(int dialog) {
    RegisterOptionsDialogs();
    return dialog;
}

}  // namespace

CWaitDialog::CWaitDialog(int code, std::function<void(int)> removal, QWidget* parent)
    : TemplateDialog(Registered(101), parent), code_(code), removal_(std::move(removal)) {}

void CWaitDialog::OnInitDialog() {
    setMinimumWidth(260);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] { RunRemoval(); });
    timer_->start(kRemovalDelayMs);
}

void CWaitDialog::RunRemoval() {
    if (ran_) return;
    // Set before the callback, so a nested call cannot run the removal twice.
    ran_ = true;
    if (removal_) removal_(code_);
    EndDialog(1);
}

CAddinAppDialog::CAddinAppDialog(QWidget* parent) : TemplateDialog(Registered(223), parent) {}

void CAddinAppDialog::AddRow(const std::string& name, DWORD state) { rows_.push_back({name, state}); }

void CAddinAppDialog::OnInitDialog() {
    if (!list_) {
        list_ = new QTreeWidget(this);
        list_->setProperty("controlId", 1301);
        list_->setRootIsDecorated(false);
        list_->setColumnCount(3);
        list_->setHeaderLabels({QStringLiteral("アプリケーション名"), QStringLiteral("検出"), QStringLiteral("アドイン")});
        list_->header()->setDefaultAlignment(Qt::AlignLeft);
        list_->setColumnWidth(0, 180);
        list_->setColumnWidth(1, 60);
        list_->setColumnWidth(2, 60);
        list_->setMinimumWidth(180 + 60 + 60 + 24);
        if (QWidget* placeholder = Control(1301)) {
            // replaceWidget hands back the old layout item, which the caller then owns; the
            // placeholder widget is disposed of separately.
            if (QLayoutItem* item = layout()->replaceWidget(placeholder, list_, Qt::FindChildrenRecursively)) delete item;
            placeholder->hide();
            placeholder->deleteLater();
        }
    }
    list_->clear();
    for (const Row& row : rows_) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(row.name));
        // Bits 1 and 2 are tested separately: state 5 shows the version as detected but its add-in
        // as "----".
        item->setText(1, (row.state & 1) ? QStringLiteral("検出") : QStringLiteral("----"));
        item->setText(2, (row.state & 2) ? QStringLiteral("登録済") : QStringLiteral("----"));
    }
}

}  // namespace mv::options
