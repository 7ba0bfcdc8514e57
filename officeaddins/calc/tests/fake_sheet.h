/*
 * Implements the spreadsheet model over one FakeSheet, so that the translation code runs without
 * an office. The application hands out workbooks and these hand out ranges, all of them
 * short-lived views that refer to the same sheet; a write through one range is seen by the others
 * and by the test. The sheet has to outlive them. Tests steer it through its fields, such as the
 * selection and the failure switches, and read the results back from the same object.
 */
#pragma once
// A sheet in memory: cells by (row, column), a used area, a selection of one
// or more blocks, and the active cell.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/spreadsheet_model.h"

namespace mv::officeaddins::calc::testing {

using namespace mv::office;

struct FakeCell {
    CellValue value;
    std::u16string formula;  // non-empty: the cell computes `value`
};

// Both corners are inclusive, so a single cell has top equal to bottom and left equal to right.
struct Block {
    std::int64_t top, left, bottom, right;
};

struct FakeSheet {
    std::int64_t max_row = 1048576;
    std::int64_t max_column = 16384;
    std::map<std::pair<std::int64_t, std::int64_t>, FakeCell> cells;
    std::vector<Block> selection;  // empty: the selection is no cell range
    std::pair<std::int64_t, std::int64_t> active{1, 1};
    int activations = 0;
    // When false, reading or writing a value throws; addresses, counts, HasFormula and Activate
    // still answer.
    bool open = true;
    // The number of writes that still succeed: with 2, the third one throws. The default of -1
    // never fails.
    int fail_writes_after = -1;
    int writes = 0;

    void Set(std::int64_t row, std::int64_t column, std::u16string text) {
        // Replaces the value only; a formula already in the cell stays, unlike with
        // FakeRange::SetValue.
        cells[{row, column}].value = {CellValue::Kind::Text, 0, std::move(text)};
    }
    std::u16string Text(std::int64_t row, std::int64_t column) const {
        auto found = cells.find({row, column});
        return found == cells.end() ? u"" : found->second.value.AsString();
    }
    // The used area: the cells with content, A1 alone when there are none.
    Block Used() const {
        Block used{0, 0, 0, 0};
        bool any = false;
        for (const auto& [at, cell] : cells) {
            // The map can hold entries without content, and these must not widen the area.
            if (cell.value.empty() && cell.formula.empty()) continue;
            // The first cell found seeds all four bounds, since the initial zeros would hold top
            // and left at 0. Cells at (3, 4) and (5, 2) give rows 3 to 5, columns 2 to 4.
            if (!any) used = {at.first, at.second, at.first, at.second};
            used = {std::min(used.top, at.first), std::min(used.left, at.second), std::max(used.bottom, at.first),
                     std::max(used.right, at.second)};
            any = true;
        }
        return any ? used : Block{1, 1, 1, 1};
    }
    std::u16string Address(const Block& b) const {
        auto n = [](std::int64_t v) {
            const std::string s = std::to_string(v);
            return std::u16string(s.begin(), s.end());
        };
        const bool all_columns = b.left == 1 && b.right == max_column;
        const bool all_rows = b.top == 1 && b.bottom == max_row;
        // Full-width blocks name rows only, such as R2:R4. The whole sheet meets both conditions
        // and is written as rows, because this test comes first.
        if (all_columns) return b.top == b.bottom ? u"R" + n(b.top) : u"R" + n(b.top) + u":R" + n(b.bottom);
        if (all_rows) return b.left == b.right ? u"C" + n(b.left) : u"C" + n(b.left) + u":C" + n(b.right);
        std::u16string first = u"R" + n(b.top) + u"C" + n(b.left);
        // One cell has no colon, as in R2C3; a larger block is written like R2C3:R5C4.
        if (b.top == b.bottom && b.left == b.right) return first;
        return first + u":R" + n(b.bottom) + u"C" + n(b.right);
    }
};

class FakeRange : public CellRange {
public:
    FakeRange(FakeSheet& sheet, std::vector<Block> blocks) : sheet_(sheet), blocks_(std::move(blocks)) {}
    int AreasCount() override { return static_cast<int>(blocks_.size()); }
    // Only AreasCount and Count look at all the blocks; the other members work on the first one,
    // and at() throws if there is none.
    std::u16string Address() override { return sheet_.Address(blocks_.at(0)); }
    std::int64_t Row() override { return blocks_.at(0).top; }
    std::int64_t Column() override { return blocks_.at(0).left; }
    std::int64_t Count() override {
        std::int64_t count = 0;
        for (const Block& b : blocks_) count += (b.bottom - b.top + 1) * (b.right - b.left + 1);
        return count;
    }
    std::int64_t FirstAreaCount() override {
        const Block& b = blocks_.at(0);
        return (b.bottom - b.top + 1) * (b.right - b.left + 1);
    }
    std::unique_ptr<CellRange> Cells(std::int64_t row, std::int64_t column) override {
        // Positions count from 1 at the first block's corner: with a block starting at row 5, row
        // 1 is sheet row 5. A position beyond the block is not refused.
        const std::int64_t r = blocks_.at(0).top + row - 1, c = blocks_.at(0).left + column - 1;
        return std::make_unique<FakeRange>(sheet_, std::vector<Block>{{r, c, r, c}});
    }
    std::unique_ptr<CellRange> LastCell() override {
        // The last cell belongs to the sheet's used area, not to this range; on an empty sheet it
        // is A1.
        const Block used = sheet_.Used();
        return std::make_unique<FakeRange>(sheet_, std::vector<Block>{{used.bottom, used.right, used.bottom, used.right}});
    }
    CellValue Value() override {
        Check();
        auto found = sheet_.cells.find(TopLeft());
        return found == sheet_.cells.end() ? CellValue{} : found->second.value;
    }
    bool HasFormula() override {
        auto found = sheet_.cells.find(TopLeft());
        return found != sheet_.cells.end() && !found->second.formula.empty();
    }
    void SetValue(const std::u16string& text) override {
        Check();
        // Thrown before the cell is touched, so `writes` counts only the writes that took effect.
        if (sheet_.fail_writes_after == 0) throw OfficeError(OfficeErrorKind::Disposed, "the office went away");
        if (sheet_.fail_writes_after > 0) --sheet_.fail_writes_after;
        ++sheet_.writes;
        // Writing text also clears the formula, so a test can tell whether a formula cell was
        // overwritten.
        sheet_.cells[TopLeft()] = {CellValue{CellValue::Kind::Text, 0, text}, u""};
    }
    void Activate() override {
        // There is no open check here, so activating works on a closed sheet too.
        sheet_.active = TopLeft();
        ++sheet_.activations;
    }

private:
    std::pair<std::int64_t, std::int64_t> TopLeft() const { return {blocks_.at(0).top, blocks_.at(0).left}; }
    void Check() const {
        if (!sheet_.open) throw OfficeError(OfficeErrorKind::Disposed, "closed");
    }
    FakeSheet& sheet_;
    std::vector<Block> blocks_;
};

class FakeWorkbook : public Workbook {
public:
    explicit FakeWorkbook(FakeSheet& sheet) : sheet_(sheet) {}
    std::unique_ptr<CellRange> Selection() override {
        // ComputeTranslationArea answers this null with the message for several areas.
        if (sheet_.selection.empty()) return nullptr;
        return std::make_unique<FakeRange>(sheet_, sheet_.selection);
    }
    std::unique_ptr<CellRange> UsedRange() override {
        return std::make_unique<FakeRange>(sheet_, std::vector<Block>{sheet_.Used()});
    }
    std::int64_t MaxRow() override { return sheet_.max_row; }
    std::int64_t MaxColumn() override { return sheet_.max_column; }

private:
    FakeSheet& sheet_;
};

class FakeSpreadsheetApplication : public SpreadsheetApplication {
public:
    explicit FakeSpreadsheetApplication(FakeSheet* sheet) : sheet_(sheet) {}
    std::unique_ptr<Workbook> ActiveWorkbook() override {
        // A null sheet stands for an application without a workbook, which the module reports with
        // kNoWorkbook.
        return sheet_ ? std::make_unique<FakeWorkbook>(*sheet_) : nullptr;
    }
    FakeSheet* sheet_;
};

}  // namespace mv::officeaddins::calc::testing
