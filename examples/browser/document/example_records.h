#pragma once
// The records behind the browser's views: the item data of every category
// tree node, an example's texts, an example at one location, and the pool
// that tree records come from (a record keeps its address until the pool
// goes).

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::examples {

enum class TreeItemKind : LONG { kDatabase = 1, kMainCategory = 2, kSubCategory = 3, kExample = 4 };

struct ExampleTreeItem {
    std::string keyText;         // tab name, category name or example ID
    std::string parentCategory;  // empty for a tab
    std::string titleJ;
    std::string titleE;
    LONG databaseType = 0;  // a tab's type (0 normal, 1 switch)
    LONG dataType = 0;      // category type, or 0 system and 1 user for an example
    TreeItemKind kind = TreeItemKind::kDatabase;
    bool loaded = false;    // the node's children have been fetched
};

struct ExampleText {
    std::string id;
    std::string titleJ;
    std::string titleE;
    std::string textJ;
    std::string textE;
    std::string memo;
    LONG dataType = 0;
};

struct ExampleData {
    LONG dataType = 0;
    std::string id;
    std::string database;
    std::string mainCategory;
    std::string subCategory;
    std::string titleJ;
    std::string titleE;
    std::string textJ;
    std::string textE;
    std::string memo;

    bool operator==(const ExampleData&) const = default;
};

// Tree records in blocks of kBlockSize, one allocation per block, freed
// together when the pool goes.
class TreeRecordPool {
public:
    static constexpr std::size_t kBlockSize = 10000;

    ExampleTreeItem* New();
    std::size_t BlockCount() const { return blocks_.size(); }
    void Clear();

private:
    std::vector<std::unique_ptr<ExampleTreeItem[]>> blocks_;
    std::size_t used_ = 0;
};

}  // namespace mv::examples
