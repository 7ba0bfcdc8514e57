#include "examples/browser/view/category_tree_ctrl.h"

#include <QHeaderView>

#include "examples/applet/qt/category_images.h"

namespace mv::examples {

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

bool IsUserData(const ExampleTreeItem& record) { return record.dataType == 1; }

}  // namespace

CCategoryTreeCtrl::CCategoryTreeCtrl(int id, QWidget* parent) : QTreeWidget(parent), id_(id) {
    setObjectName(QString::number(id));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 15));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

ExampleTreeItem* CCategoryTreeCtrl::Record(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return reinterpret_cast<ExampleTreeItem*>(item->data(0, kRecordRole).value<quintptr>());
}

void CCategoryTreeCtrl::SetRecord(QTreeWidgetItem* item, ExampleTreeItem* record) {
    item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
}

void CCategoryTreeCtrl::SetImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, QIcon(CategoryTreeImage(image)));
}

int CCategoryTreeCtrl::Image(const QTreeWidgetItem* item) { return item->data(0, kImageRole).toInt(); }

std::string CCategoryTreeCtrl::Text(const QTreeWidgetItem* item) { return item->text(0).toStdString(); }

int CCategoryTreeCtrl::ClosedImage(const ExampleTreeItem& record) {
    switch (record.kind) {
        case TreeItemKind::kDatabase: return 3;
        case TreeItemKind::kExample: return IsUserData(record) ? 6 : 2;
        default: return IsUserData(record) ? 4 : 0;
    }
}

int CCategoryTreeCtrl::OpenImage(const ExampleTreeItem& record) {
    switch (record.kind) {
        case TreeItemKind::kDatabase: return 7;
        case TreeItemKind::kExample: return ClosedImage(record);
        default: return IsUserData(record) ? 5 : 1;
    }
}

QTreeWidgetItem* CCategoryTreeCtrl::AddItem(QTreeWidgetItem* parent, const std::string& text, int image,
                                            ExampleTreeItem* record) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    SetImage(item, image);
    SetRecord(item, record);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

void CCategoryTreeCtrl::AddPlaceholder(QTreeWidgetItem* parent) {
    parent->addChild(new QTreeWidgetItem(QStringList{QString::fromLatin1(kPlaceholderText)}));
}

void CCategoryTreeCtrl::RemovePlaceholder(QTreeWidgetItem* parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!Record(child) && child->text(0) == QLatin1String(kPlaceholderText)) {
            delete parent->takeChild(i);
            return;
        }
    }
}

}  // namespace mv::examples
