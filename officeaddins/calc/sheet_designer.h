#pragma once
// PiloTXExcelDesigner: the spreadsheet program's add-in object. It puts up
// the shared toolbar, translates the selected cells inside the used area
// with the drop-down's output mode, and hands the one selected cell's value
// to the panel buttons.

#include <functional>
#include <memory>

#include "officeaddins/calc/sheet_translation.h"
#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/trans_window_adapter.h"

namespace mv::officeaddins::calc {

// The spreadsheet add-in's set of window operations over the shared client.
class ExcelTransWindow final : public TXTransWindow<TransWindowClient, ExcelTXTrans> {
public:
    std::int32_t SetTransRange(std::int32_t lower, std::int32_t upper) override {
        return trans_.SetTransRange(lower, upper);
    }
    std::int32_t SetTransStep(std::int32_t step) override { return trans_.SetTransStep(step); }
    std::int32_t StepTransWindow() override { return trans_.StepTransWindow(); }
    std::int32_t SetTransPos(std::int32_t position) override { return trans_.SetTransPos(position); }
};

class PiloTXExcelDesigner final : public AddinDesigner {
public:
    // The spreadsheet slice of the office the designer is connected to.
    using SpreadsheetOf = std::function<std::unique_ptr<office::SpreadsheetApplication>(office::Application&)>;
    using WindowMaker = std::function<std::unique_ptr<TransWindowClient>()>;

    explicit PiloTXExcelDesigner(SpreadsheetOf spreadsheet,
                                 WindowMaker window = [] { return std::make_unique<ExcelTransWindow>(); });

protected:
    void OnTranslate(std::int16_t direction) override;
    std::u16string PanelText() override;

private:
    SpreadsheetOf spreadsheet_;
    WindowMaker window_;
};

}  // namespace mv::officeaddins::calc
