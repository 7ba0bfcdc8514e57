/*
 * Ties the spreadsheet host's toolbar and panel buttons to the sheet translation module. Each call
 * builds its own spreadsheet view, window and message sink and drops them when it returns.
 * Translating takes its window from the injected maker, while reading the selected cell passes a
 * window that answers every progress call with kNoTransWindow.
 */
#include "officeaddins/calc/sheet_designer.h"

#include "officeaddins/common/addin_messages.h"

namespace mv::officeaddins::calc {

namespace {

class DesignerMessages final : public AddinMessages {
public:
    void ShowMessage(const std::u16string& text) override { ShowAddinMessage(text, MessageIcon::Information); }
};

// Unused by the runs that only read the selection.
class NoWindow final : public NoTransWindow<TransWindowClient> {
public:
    std::int32_t SetTransRange(std::int32_t, std::int32_t) override { return kNoTransWindow; }
    std::int32_t SetTransStep(std::int32_t) override { return kNoTransWindow; }
    std::int32_t StepTransWindow() override { return kNoTransWindow; }
    std::int32_t SetTransPos(std::int32_t) override { return kNoTransWindow; }
};

}  // namespace

PiloTXExcelDesigner::PiloTXExcelDesigner(SpreadsheetOf spreadsheet, WindowMaker window)
    : AddinDesigner(IdentityOf(AddinHost::Excel), office::DocumentKind::Spreadsheet),
      spreadsheet_(std::move(spreadsheet)),
      window_(std::move(window)) {}

void PiloTXExcelDesigner::OnTranslate(std::int16_t direction) {
    auto spreadsheet = spreadsheet_(*application());
    const bool bilingual = toolbar().IsBilingualOutput();
    auto window = window_();
    DesignerMessages messages;
    // The module keeps references only, so the sheet, the window and the messages are declared
    // first and outlive it.
    PiloExcel_XModule module(*spreadsheet, *window, messages);
    // Only 0 means English to Japanese; every other value runs the other way.
    module.TranslateSheetSelection(bilingual, direction == 0 ? Direction::EnglishToJapanese
                                                             : Direction::JapaneseToEnglish);
}

std::u16string PiloTXExcelDesigner::PanelText() {
    auto spreadsheet = spreadsheet_(*application());
    NoWindow window;
    DesignerMessages messages;
    return PiloExcel_XModule(*spreadsheet, window, messages).GetSelectedCellText();
}

}  // namespace mv::officeaddins::calc
