/*
 * Shows the category tree and turns Qt's drag events into calls to its drop target and its owner.
 * Each node keeps its record pointer, picture number and handle in the item data of column 0.
 * Handles, not item pointers, name the nodes of a drag, so an item deleted meanwhile is simply not
 * found. While a drag is over the tree, move events and a timer both feed the drop target's hover
 * count and edge scrolling. Drag starts and accepted drops reach the owner through queued calls,
 * after the Qt event has returned.
 */
#include "examples/browser/view/category_tree_ctrl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

#include "examples/applet/qt/category_images.h"
#include "examples/browser/view/category_tree_drop_target.h"

namespace mv::examples {

namespace {

constexpr int kRecordRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kHandleRole = Qt::UserRole + 2;
// How often a resting cursor counts as a drag-over event.
constexpr int kRepeatMilliseconds = 50;

Qt::DropAction ActionOf(DropEffect effect) {
    switch (effect) {
        case DropEffect::kCopy: return Qt::CopyAction;
        case DropEffect::kMove: return Qt::MoveAction;
        case DropEffect::kNone: break;
    }
    return Qt::IgnoreAction;
}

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
    dropTarget_ = std::make_unique<CCategoryTreeDropTarget>(*this);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    repeat_.setInterval(kRepeatMilliseconds);
    // The ticks go through the same counter as real moves. A cursor at rest on a main category
    // opens it after eleven ticks, about 550 milliseconds: the first notes the item and ten more
    // are counted.
    connect(&repeat_, &QTimer::timeout, this, [this] {
        dropTarget_->CountHover(dragPoint_);
        dropTarget_->ScrollAt(dragPoint_);
    });
}

// Defined here because the header only forward-declares the drop target, and the unique_ptr needs
// the complete type to delete it.
CCategoryTreeCtrl::~CCategoryTreeCtrl() = default;

// The counter is shared by all trees, so a handle from one tree finds nothing in another. It is
// raised before use: the first handle is 1, and 0 is left to mean no item.
std::uint32_t CCategoryTreeCtrl::Handle(QTreeWidgetItem* item) {
    static std::uint32_t last = 0;
    if (!item) return 0;
    const QVariant stored = item->data(0, kHandleRole);
    if (stored.isValid()) return stored.toUInt();
    const std::uint32_t handle = ++last;
    item->setData(0, kHandleRole, handle);
    return handle;
}

QTreeWidgetItem* CCategoryTreeCtrl::FindHandle(std::uint32_t handle) const {
    if (handle == 0) return nullptr;
    // Walks the whole tree, since handles are not indexed. The iterator takes only a non-const
    // widget, hence the cast; nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<CCategoryTreeCtrl*>(this)); *it; ++it) {
        const QVariant stored = (*it)->data(0, kHandleRole);
        if (stored.isValid() && stored.toUInt() == handle) return *it;
    }
    return nullptr;
}

void CCategoryTreeCtrl::mousePressEvent(QMouseEvent* event) {
    // Qt starts a drag only after the cursor has moved some way, perhaps onto another row, so
    // startDrag looks up the item at this point instead.
    pressed_ = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void CCategoryTreeCtrl::startDrag(Qt::DropActions) {
    // Database roots do not drag.
    QTreeWidgetItem* item = itemAt(pressed_);
    const ExampleTreeItem* record = Record(item);
    // No record means that the press hit empty space or a placeholder, neither of which can be
    // dragged.
    if (!record || record->kind == TreeItemKind::kDatabase) return;
    dragItem_ = Handle(item);
    // The base class is not called, so no Qt drag begins here; that is left to the handler. The
    // queued call is dropped if the tree is destroyed first.
    if (onDragStart_) QMetaObject::invokeMethod(this, [this] { onDragStart_(); }, Qt::QueuedConnection);
}

void CCategoryTreeCtrl::dragEnterEvent(QDragEnterEvent* event) {
    // Taken whatever it holds, so that the moves keep coming: they open and
    // scroll the tree even where nothing may be dropped.
    dragPoint_ = event->position().toPoint();
    const DropEffect effect = dropTarget_->Accept(event->mimeData(), dragPoint_,
                                                  event->modifiers().testFlag(Qt::ControlModifier));
    event->setDropAction(ActionOf(effect));
    event->accept();
    repeat_.start();
}

void CCategoryTreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    dragPoint_ = event->position().toPoint();
    dropTarget_->CountHover(dragPoint_);
    dropTarget_->ScrollAt(dragPoint_);
    AnswerDrop(event);
}

void CCategoryTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event) {
    StopRepeats();
    event->accept();
}

void CCategoryTreeCtrl::dropEvent(QDropEvent* event) {
    // This clears the hover state only. The source and target handles stay, and the answer below
    // sets them anew for an allowed drop, so the handler can read them later.
    StopRepeats();
    // The keys as they are at the drop.
    const DropEffect effect = AnswerDrop(event);
    if (effect != DropEffect::kNone && onDrop_) QMetaObject::invokeMethod(this, [this, effect] { onDrop_(effect); }, Qt::QueuedConnection);
}

DropEffect CCategoryTreeCtrl::AnswerDrop(QDropEvent* event) {
    const DropEffect effect = dropTarget_->Accept(event->mimeData(), event->position().toPoint(),
                                                  event->modifiers().testFlag(Qt::ControlModifier));
    if (effect == DropEffect::kNone) {
        event->ignore();
    } else {
        event->setDropAction(ActionOf(effect));
        event->accept();
    }
    return effect;
}

void CCategoryTreeCtrl::StopRepeats() {
    repeat_.stop();
    dropTarget_->Leave();
}

// The tree stores the bare address and never deletes the record, so a record must outlive its
// item's use. An item without one, such as the placeholder, reads as 0 and gives null.
ExampleTreeItem* CCategoryTreeCtrl::Record(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return reinterpret_cast<ExampleTreeItem*>(item->data(0, kRecordRole).value<quintptr>());
}

void CCategoryTreeCtrl::SetRecord(QTreeWidgetItem* item, ExampleTreeItem* record) {
    item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
}

void CCategoryTreeCtrl::SetImage(QTreeWidgetItem* item, int image) {
    // The number is kept beside the icon because Image could not get it back from the icon.
    item->setData(0, kImageRole, image);
    item->setIcon(0, QIcon(CategoryTreeImage(image)));
}

int CCategoryTreeCtrl::Image(const QTreeWidgetItem* item) { return item->data(0, kImageRole).toInt(); }

std::string CCategoryTreeCtrl::Text(const QTreeWidgetItem* item) { return item->text(0).toStdString(); }

// The user's own data has its own pictures: a category shows 4 closed and 5 open, against 0 and 1
// for the others.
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
        // An example has no open state, so both pictures are the same.
        case TreeItemKind::kExample: return ClosedImage(record);
        default: return IsUserData(record) ? 5 : 1;
    }
}

QTreeWidgetItem* CCategoryTreeCtrl::AddItem(QTreeWidgetItem* parent, const std::string& text, int image,
                                            ExampleTreeItem* record) {
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    // Picture and record are set before the item joins the tree, so these changes raise no
    // item-changed signals and the node appears complete.
    SetImage(item, image);
    SetRecord(item, record);
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    return item;
}

// The placeholder gets no record, which tells it apart from a real category that happens to have
// the same text.
void CCategoryTreeCtrl::AddPlaceholder(QTreeWidgetItem* parent) {
    parent->addChild(new QTreeWidgetItem(QStringList{QString::fromLatin1(kPlaceholderText)}));
}

void CCategoryTreeCtrl::RemovePlaceholder(QTreeWidgetItem* parent) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!Record(child) && child->text(0) == QLatin1String(kPlaceholderText)) {
            // takeChild only detaches the item, so it must be deleted here. Returning at once
            // matters too, because the later children have moved down one index.
            delete parent->takeChild(i);
            return;
        }
    }
}

}  // namespace mv::examples
