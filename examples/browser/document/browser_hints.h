#pragma once
// What the browser's document tells its views: one typed notification per
// change, numbered as the views know them, carrying at most one object.

#include <cstdint>

#include "examples/browser/document/bookmark_object.h"
#include "examples/browser/document/example_records.h"

namespace mv::examples {

// A node of a category tree as the views know it; 0 is none.
using TreeNode = std::uintptr_t;
inline constexpr TreeNode kNoTreeNode = 0;

enum class BrowserHint : int {
    kSelectionChanging = 1,  // record: the previous selection
    kSelectionChanged = 2,   // record: the new selection
    kShowExample = 3,        // node: the example to show and select, or none
    kExpandedPath = 4,       // the expanded path was set
    kSearchHitAdded = 5,     // hit
    kBookmarkAdded = 11,     // bookmark
    kExampleSaved = 21,      // the last change is filled
    kMemoDeleted = 22,
};

struct BrowserNotification {
    BrowserHint hint;
    ExampleTreeItem* record = nullptr;
    TreeNode node = kNoTreeNode;
    const ExampleData* hit = nullptr;
    const CBookmarkObject* bookmark = nullptr;
};

class BrowserDocumentObserver {
public:
    virtual void OnDocumentHint(const BrowserNotification& notification) = 0;

protected:
    ~BrowserDocumentObserver() = default;
};

}  // namespace mv::examples
