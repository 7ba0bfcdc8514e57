#pragma once
// The spreadsheet add-in's translation runs: the cells of the selection that
// lie inside the sheet's used area, translated one by one while the
// translation window counts them, and the text the panel buttons get.

#include <cstdint>
#include <string>

#include "officeaddins/common/trans_window_client.h"
#include "platform/hosts/office/spreadsheet_model.h"

namespace mv::officeaddins::calc {

enum class Direction : int { EnglishToJapanese = 0, JapaneseToEnglish = 1 };

// The translation-window client operations this add-in uses: no output mode
// and no stop, but the progress operations (-99 when no window is held).
class TransWindowClient : public TransWindowClientBase {
public:
    virtual std::int32_t SetTransRange(std::int32_t lower, std::int32_t upper) = 0;
    virtual std::int32_t SetTransStep(std::int32_t step) = 0;
    virtual std::int32_t StepTransWindow() = 0;
    virtual std::int32_t SetTransPos(std::int32_t position) = 0;
};

// Where the add-in's message boxes go.
class AddinMessages {
public:
    virtual ~AddinMessages() = default;
    virtual void ShowMessage(const std::u16string& text) = 0;
};

inline constexpr char16_t kNoWorkbook[] = u"ブックが開いていません";
inline constexpr char16_t kSeveralAreas[] = u"選択範囲が複数存在しています";
inline constexpr char16_t kNothingToTranslate[] = u"選択範囲内に翻訳対象がありません";
inline constexpr char16_t kTooLarge[] = u"翻訳対象となる選択範囲が広すぎます";
inline constexpr char16_t kCellFailed[] = u"翻訳中にエラーが発生しました";

// Rows and columns from 1, as doubles like the addresses they come from.
struct CellBlock {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const CellBlock&) const = default;
};

struct TranslationArea {
    CellBlock block;          // relative to the selection when count > 0
    std::int32_t count = 0;   // 0: nothing to do, for the reason in `message`
    std::u16string message;
};

// A range's block from its R1C1 address; open bounds are 1 and the sheet's
// last row or column.
CellBlock ParseBlockAddress(const std::u16string& address, double max_row, double max_column);

// The cells of the selection inside the used area.
TranslationArea ComputeTranslationArea(office::CellRange* selection, office::CellRange& used, double max_row,
                                       double max_column);

std::u16string MakeProgressString(Direction direction, bool bilingual);

class PiloExcel_XModule {
public:
    PiloExcel_XModule(office::SpreadsheetApplication& application, TransWindowClient& window,
                      AddinMessages& messages)
        : application_(application), window_(window), messages_(messages) {}

    void TranslateSheetSelection(bool bilingual, Direction direction);
    // False stops the run.
    bool TranslateCell(office::CellRange& cell, bool bilingual, Direction direction);
    std::u16string GetSelectedCellText();

private:
    office::SpreadsheetApplication& application_;
    TransWindowClient& window_;
    AddinMessages& messages_;
};

}  // namespace mv::officeaddins::calc
