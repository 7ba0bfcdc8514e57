#pragma once
// What a category tree does while something is dragged over it: which drops
// it takes (a subcategory onto another main category, an example onto another
// subcategory; copy with Ctrl, else move for the user's own data), opening
// the main category the cursor rests on, and scrolling at the edges.

#include <cstdint>

#include <QPoint>

class QMimeData;
class QTreeWidgetItem;

namespace mv::examples {

class CCategoryTreeCtrl;
struct ExampleTreeItem;

enum class DropEffect { kNone, kCopy, kMove };

// The rule for a source and a target; `targetIsParent`: the target is where
// the source already is.
DropEffect DropEffectFor(const ExampleTreeItem* source, const ExampleTreeItem* target, bool targetIsParent,
                         bool ctrl);

class CCategoryTreeDropTarget {
public:
    // Drag-over events on one main category before it opens.
    static constexpr int kHoverEvents = 10;
    // How near an edge the cursor scrolls, in pixels.
    static constexpr int kScrollMargin = 16;

    explicit CCategoryTreeDropTarget(CCategoryTreeCtrl& tree) : tree_(tree) {}

    // The effect of dropping `data` at `point` (viewport coordinates); an
    // allowed drop remembers its source and target. Only a drag of this
    // running browser whose source is an item of this tree counts.
    DropEffect Accept(const QMimeData* data, const QPoint& point, bool ctrl);
    // A drag-over event: counts the events over one item and opens a main
    // category at the eleventh.
    void CountHover(const QPoint& point);
    // Scrolls one line or column towards an edge the point is near.
    void ScrollAt(const QPoint& point);
    void Leave();

    // The accepted drop's items, by handle.
    std::uint32_t Source() const { return source_; }
    std::uint32_t Target() const { return target_; }

private:
    CCategoryTreeCtrl& tree_;
    QTreeWidgetItem* hovered_ = nullptr;
    int hoverCount_ = 0;
    std::uint32_t source_ = 0;
    std::uint32_t target_ = 0;
};

}  // namespace mv::examples
