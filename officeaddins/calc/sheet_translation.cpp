/*
 * Translates the text cells of a selection in place and reads the single selected cell for the
 * panel. A run parses the addresses of the selection and the used area into blocks, intersects
 * them and walks the result row by row through the translation window. ComputeTranslationArea
 * gives either a positive count with a block relative to the selection, or a count of 0 with a
 * message. Once the window is created, the normal end, a failed cell and an office error all
 * release it.
 */
#include "officeaddins/calc/sheet_translation.h"

#include <algorithm>
#include <limits>

#include "platform/hosts/office/office_error.h"

namespace mv::officeaddins::calc {

namespace {

using office::CellRange;
using office::OfficeError;

// The number after position `at`, up to the next non-digit; 0 when none.
double NumberAt(const std::u16string& text, std::size_t at) {
    // Summed as a double, so a long run of digits cannot overflow an integer. For R12C3 and
    // position 1 this reads 12 and stops at the C.
    double number = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) number = number * 10 + (text[at] - u'0');
    return number;
}

// One reference of an address: its row and column, 0 when open.
void ReadPart(const std::u16string& part, double* row, double* column) {
    // R1C1 numbers start at 1, which leaves 0 free to mean open: C3 has no R and gives row 0,
    // column 3.
    const std::size_t r = part.find(u'R');
    const std::size_t c = part.find(u'C');
    *row = r == std::u16string::npos ? 0 : NumberAt(part, r + 1);
    *column = c == std::u16string::npos ? 0 : NumberAt(part, c + 1);
}

}  // namespace

CellBlock ParseBlockAddress(const std::u16string& address, double max_row, double max_column) {
    CellBlock block;
    const std::size_t colon = address.find(u':');
    double row = 0, column = 0;
    if (colon == std::u16string::npos) {
        // Without a colon the one reference serves as both corners. R5 on a sheet of 16384 columns
        // becomes top 5, bottom 5, left 1, right 16384.
        ReadPart(address, &row, &column);
        block.top = row == 0 ? 1 : row;
        block.bottom = row == 0 ? max_row : row;
        block.left = column == 0 ? 1 : column;
        block.right = column == 0 ? max_column : column;
        return block;
    }
    // An open bound is 1 in the first part and the sheet's last row or column in the second. C2:C4
    // with 1048576 rows becomes rows 1 to 1048576, columns 2 to 4.
    ReadPart(address.substr(0, colon), &row, &column);
    block.top = row == 0 ? 1 : row;
    block.left = column == 0 ? 1 : column;
    ReadPart(address.substr(colon + 1), &row, &column);
    block.bottom = row == 0 ? max_row : row;
    block.right = column == 0 ? max_column : column;
    return block;
}

TranslationArea ComputeTranslationArea(CellRange* selection, CellRange& used, double max_row, double max_column) {
    TranslationArea area;
    try {
        if (selection == nullptr || selection->AreasCount() != 1) {
            area.message = kSeveralAreas;
            return area;
        }
    } catch (const OfficeError&) {
        // An office that fails to count the areas gets the same message as a selection of several;
        // errors thrown further down pass to the caller.
        area.message = kSeveralAreas;
        return area;
    }
    std::unique_ptr<CellRange> last = selection->LastCell();
    // An empty A1 as the last cell means a sheet without content. The used area may still be
    // reported as A1, so the intersection below would not notice.
    if (last->Row() == 1 && last->Column() == 1 && last->Value().empty()) {
        area.message = kNothingToTranslate;
        return area;
    }
    const CellBlock s = ParseBlockAddress(selection->Address(), max_row, max_column);
    const CellBlock u = ParseBlockAddress(used.Address(), max_row, max_column);
    // Blocks that do not meet have to be caught before the intersection: two negative extents
    // would multiply to a positive count.
    if (s.top > u.bottom || s.left > u.right || s.bottom < u.top || s.right < u.left) {
        area.message = kNothingToTranslate;
        return area;
    }
    area.block = {std::max(s.top, u.top), std::max(s.left, u.left), std::min(s.bottom, u.bottom),
                  std::min(s.right, u.right)};
    // Counted as a double so that the limit is checked before the cast. A full sheet of 1048576 by
    // 16384 has 17179869184 cells, far above the 32-bit maximum of 2147483647.
    const double count = (area.block.right - area.block.left + 1) * (area.block.bottom - area.block.top + 1);
    if (count > std::numeric_limits<std::int32_t>::max()) {
        area.message = kTooLarge;
        return area;
    }
    area.count = static_cast<std::int32_t>(count);
    // Cells() counts from 1 at the selection's own corner. With the selection starting at row 3
    // and the shared rows 5 to 9, top becomes 5 - 2 = 3 and bottom 7.
    area.block.top -= s.top - 1;
    area.block.bottom -= s.top - 1;
    area.block.left -= s.left - 1;
    area.block.right -= s.left - 1;
    return area;
}

std::u16string MakeProgressString(Direction direction, bool bilingual) {
    std::u16string title = direction == Direction::EnglishToJapanese ? u"英和翻訳中" : u"和英翻訳中";
    title += bilingual ? u"(対訳)" : u"(訳文のみ)";
    return title;
}

bool PiloExcel_XModule::TranslateCell(CellRange& cell, bool bilingual, Direction direction) {
    // Only text is the user's words. A formula keeps its formula, and a
    // number (dates, times and truth values are numbers too) stays a number
    // the sheet computes with: its translation would turn it into text.
    if (cell.HasFormula()) return true;
    const office::CellValue value = cell.Value();
    if (value.kind == office::CellValue::Kind::Number) return true;
    std::u16string translated;
    std::int32_t result;
    if (!value.empty()) {
        const std::u16string text = value.AsString();
        result = window_.TranslateByTransWindow(text, translated);
        if (result > 0) {
            cell.SetValue(bilingual ? text + u'\n' + translated : translated);
            return true;
        }
    } else {
        // An empty cell sends a fixed sentence through the window and drops the translation, so
        // the cell stays empty. A failure here still stops the run.
        const std::u16string fixed =
            direction == Direction::EnglishToJapanese ? u"This is a pen." : u"これはペンです。";
        result = window_.TranslateByTransWindow(fixed, translated);
        if (result > 0) return true;
    }
    // A result of -1 stops the run silently; 0 and the other negative results show the message
    // first.
    if (result != -1) messages_.ShowMessage(kCellFailed);
    return false;
}

void PiloExcel_XModule::TranslateSheetSelection(bool bilingual, Direction direction) {
    try {
        std::unique_ptr<office::Workbook> workbook = application_.ActiveWorkbook();
        if (!workbook) {
            messages_.ShowMessage(kNoWorkbook);
            return;
        }
        std::unique_ptr<CellRange> selection = workbook->Selection();
        std::unique_ptr<CellRange> used = workbook->UsedRange();
        const TranslationArea area = ComputeTranslationArea(
            selection.get(), *used, static_cast<double>(workbook->MaxRow()), static_cast<double>(workbook->MaxColumn()));
        if (area.count == 0) {
            messages_.ShowMessage(area.message);
            return;
        }
        if (!window_.CreateTransWindow(static_cast<int>(direction))) return;
        if (!window_.ShowTransWindow(MakeProgressString(direction, bilingual), -1)) {
            window_.ReleaseTransWindow();
            return;
        }
        // The range is the number of cells and each finished cell is one step, so formulas and
        // numbers that are left alone advance the progress too.
        window_.SetTransRange(0, area.count);
        window_.SetTransStep(1);
        try {
            for (auto row = static_cast<std::int64_t>(area.block.top); row <= area.block.bottom; ++row) {
                for (auto column = static_cast<std::int64_t>(area.block.left); column <= area.block.right; ++column) {
                    std::unique_ptr<CellRange> cell = selection->Cells(row, column);
                    try {
                        cell->Activate();
                    } catch (const OfficeError&) {
                        // Which cell shows as active is no reason to stop.
                    }
                    // Stopping undoes nothing: cells already translated keep their new text.
                    if (!TranslateCell(*cell, bilingual, direction)) {
                        window_.ReleaseTransWindow();
                        return;
                    }
                    window_.StepTransWindow();
                }
            }
        } catch (const OfficeError&) {
            // The document (or the whole office) went away under the run.
            window_.ReleaseTransWindow();
            return;
        }
        window_.SetTransPos(area.count);
        window_.ReleaseTransWindow();
    } catch (const OfficeError&) {
        // Errors of the office before the run are not the user's to see.
    }
}

std::u16string PiloExcel_XModule::GetSelectedCellText() {
    try {
        std::unique_ptr<office::Workbook> workbook = application_.ActiveWorkbook();
        if (!workbook) {
            messages_.ShowMessage(kNoWorkbook);
            return {};
        }
        std::unique_ptr<CellRange> selection = workbook->Selection();
        // Anything but exactly one cell gives an empty text without a message.
        if (!selection || selection->Count() != 1 || selection->FirstAreaCount() != 1) return {};
        // Unlike in a translation run, an office error on activating ends the call here, and the
        // panel gets an empty text.
        selection->Activate();
        return selection->Value().AsString();
    } catch (const OfficeError&) {
        return {};
    }
}

}  // namespace mv::officeaddins::calc
