/*
 * Decides what a drag over a category tree may do. Accept reads the tree reference from the
 * dragged data, finds both items and asks DropEffectFor for the rule; an allowed pair is
 * remembered by handle for the owner. Separately, CountHover and ScrollAt run on each move or
 * timer tick, whether or not a drop is allowed there.
 */
#include "examples/browser/view/category_tree_drop_target.h"

#include <QAbstractSlider>
#include <QScrollBar>

#include "examples/browser/view/category_tree_ctrl.h"
#include "examples/browser/view/example_clipboard.h"

namespace mv::examples {

// Ctrl copies any allowed pair. Without it only the user's own data moves: an example with
// dataType 1 dropped on another subcategory gives kMove, one with another type gives kNone.
DropEffect DropEffectFor(const ExampleTreeItem* source, const ExampleTreeItem* target, bool targetIsParent,
                         bool ctrl) {
    if (!source || !target || targetIsParent) return DropEffect::kNone;
    const bool allowed = (source->kind == TreeItemKind::kSubCategory && target->kind == TreeItemKind::kMainCategory) ||
                         (source->kind == TreeItemKind::kExample && target->kind == TreeItemKind::kSubCategory);
    if (!allowed) return DropEffect::kNone;
    if (ctrl) return DropEffect::kCopy;
    return source->dataType == 1 ? DropEffect::kMove : DropEffect::kNone;
}

DropEffect CCategoryTreeDropTarget::Accept(const QMimeData* data, const QPoint& point, bool ctrl) {
    TreeReference reference;
    if (!ReadTreeReference(data, reference)) return DropEffect::kNone;
    QTreeWidgetItem* target = tree_.itemAt(point);
    QTreeWidgetItem* source = tree_.FindHandle(reference.item);
    if (!target || !source) return DropEffect::kNone;
    const DropEffect effect = DropEffectFor(CCategoryTreeCtrl::Record(source), CCategoryTreeCtrl::Record(target),
                                            source->parent() == target, ctrl);
    // A refused position leaves the last allowed pair in place, so the handles mean something only
    // together with an effect other than kNone.
    if (effect != DropEffect::kNone) {
        source_ = reference.item;
        target_ = CCategoryTreeCtrl::Handle(target);
    }
    return effect;
}

void CCategoryTreeDropTarget::CountHover(const QPoint& point) {
    QTreeWidgetItem* item = tree_.itemAt(point);
    if (!item) return;
    // The first event over an item only sets the count to 0, so the tenth one after it, the
    // eleventh in all, gets past the limit below.
    if (item != hovered_) {
        hovered_ = item;
        hoverCount_ = 0;
        return;
    }
    if (++hoverCount_ < kHoverEvents) return;
    const ExampleTreeItem* record = CCategoryTreeCtrl::Record(item);
    if (record && record->kind == TreeItemKind::kMainCategory) {
        tree_.expandItem(item);
        hoverCount_ = 0;
    }
}

void CCategoryTreeDropTarget::ScrollAt(const QPoint& point) {
    const QRect area = tree_.viewport()->rect();
    if (point.y() < area.top() + kScrollMargin)
        tree_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= area.bottom() - kScrollMargin)
        tree_.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The two axes are tested apart, so a cursor in a corner scrolls both ways at once.
    if (point.x() < area.left() + kScrollMargin)
        tree_.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.x() >= area.right() - kScrollMargin)
        tree_.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void CCategoryTreeDropTarget::Leave() {
    hovered_ = nullptr;
    hoverCount_ = 0;
}

}  // namespace mv::examples
