#pragma once
// The spreadsheet program's slice of the office object model that the
// spreadsheet add-in uses, free of UNO so that its logic can be tested
// against a double. Every member may throw OfficeError and nothing else.
// Rows and columns count from 1.

#include <cstdint>
#include <memory>
#include <string>

namespace mv::office {

// A cell's value as the add-in reads it: a formula's result or the cell's
// content, never its display.
struct CellValue {
    enum class Kind { Empty, Number, Text } kind = Kind::Empty;
    double number = 0;
    std::u16string text;

    bool empty() const { return kind == Kind::Empty; }
    // The value as a string: a number in its shortest exact decimal form.
    std::u16string AsString() const;
};

// A block of cells of one sheet (or, for a selection, the blocks selected).
class CellRange {
public:
    virtual ~CellRange() = default;
    // How many blocks the range is made of.
    virtual int AreasCount() = 0;
    // The first block's address in R1C1 form with absolute rows and columns:
    // "R3C2", "R1C1:R10C5"; whole rows "R5", "R1:R5"; whole columns "C2:C4".
    virtual std::u16string Address() = 0;
    virtual std::int64_t Row() = 0;
    virtual std::int64_t Column() = 0;
    // The number of cells of all blocks.
    virtual std::int64_t Count() = 0;
    // The first block's count of cells.
    virtual std::int64_t FirstAreaCount() = 0;
    // The cell at (row, column) relative to the range's top-left cell.
    virtual std::unique_ptr<CellRange> Cells(std::int64_t row, std::int64_t column) = 0;
    // The last cell of the sheet's used area.
    virtual std::unique_ptr<CellRange> LastCell() = 0;
    // The top-left cell's value.
    virtual CellValue Value() = 0;
    // Whether the top-left cell holds a formula.
    virtual bool HasFormula() = 0;
    // Writes text into the top-left cell: a number when the text reads as one
    // (as typing would), never a formula.
    virtual void SetValue(const std::u16string& text) = 0;
    // Makes the top-left cell the active cell.
    virtual void Activate() = 0;
};

class Workbook {
public:
    virtual ~Workbook() = default;
    // The selection when it is made of cells; nullptr for anything else.
    virtual std::unique_ptr<CellRange> Selection() = 0;
    // The active sheet's used area (A1 on an empty sheet).
    virtual std::unique_ptr<CellRange> UsedRange() = 0;
    // The sheet's last row and column.
    virtual std::int64_t MaxRow() = 0;
    virtual std::int64_t MaxColumn() = 0;
};

class SpreadsheetApplication {
public:
    virtual ~SpreadsheetApplication() = default;
    // The spreadsheet of the active window; nullptr when there is none.
    virtual std::unique_ptr<Workbook> ActiveWorkbook() = 0;
};

}  // namespace mv::office
