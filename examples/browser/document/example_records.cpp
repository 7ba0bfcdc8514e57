/*
 * Hands out tree records from fixed-size blocks; adding a block moves no record, so pointers stay
 * valid until Clear.
 */
#include "examples/browser/document/example_records.h"

namespace mv::examples {

ExampleTreeItem* TreeRecordPool::New() {
    if (blocks_.empty() || used_ == kBlockSize) {
        blocks_.push_back(std::make_unique<ExampleTreeItem[]>(kBlockSize));
        used_ = 0;
    }
    return &blocks_.back()[used_++];
}

void TreeRecordPool::Clear() {
    blocks_.clear();
    used_ = 0;
}

}  // namespace mv::examples
