/*
 * Turns toolbar clicks into translation runs on the active text document and supplies the selected
 * text for the panel. A click first makes sure the output drop-down is held, then reads the
 * bilingual choice from the toolbar, and builds a fresh writer application, window client and
 * message adapter for that one run. The module borrows these by reference, so they live in the
 * click's own scope.
 */
#include "officeaddins/writer/word_designer.h"

#include "officeaddins/common/addin_messages.h"
#include "officeaddins/common/command_table.h"
#include "officeaddins/common/toolbar.h"
#include "officeaddins/writer/word_module.h"
#include "platform/win32/codepage.h"

namespace mv::officeaddins::writer {

namespace {

// The module's boxes as the add-in's boxes (information icon, the add-ins' title).
class DesignerMessages final : public WordMessages {
public:
    explicit DesignerMessages(const AddinIdentity& identity) : identity_(identity) {}
    void ShowMessage(const std::u16string& text) override { ShowAddinMessage(text, MessageIcon::Information); }
    // The description comes as UTF-8 bytes and is widened before it goes to the shared error box.
    void ReportAddinError(int number, const std::string& description, const std::u16string& place) override {
        ::mv::officeaddins::ReportAddinError(identity_, AddinError{number, ToWide(description, CP_UTF8)}, place);
    }

private:
    // Borrowed from the designer, so an adapter must not outlive it; OnTranslate keeps it on the
    // stack.
    const AddinIdentity& identity_;
};

// Compares the key taken from a control's command with the output-mode row's key, and stops at the
// first match in any bar.
bool HasOutputModeControl(office::CommandBars& bars) {
    const std::u16string key(CommandTable::ControlKeys(kRowOutputMode));
    for (const std::u16string& bar : bars.Names())
        for (const office::CommandBarControl& control : bars.Controls(bar))
            if (KeyOfCommand(control.command) == key) return true;
    return false;
}

}  // namespace

PiloTXWordDesigner::PiloTXWordDesigner(WriterOf writer, WindowMaker window)
    : AddinDesigner(IdentityOf(AddinHost::Word), office::DocumentKind::Text),
      writer_(std::move(writer)),
      window_(std::move(window)) {}

void PiloTXWordDesigner::RefreshOutputCombo() {
    // The drop-down's state lives in the toolbar; it is looked up again only
    // when none is held (a connection that could not set the controls up).
    if (toolbar().HasOutputCombo() || !application()) return;
    try {
        bool textDocument = false;
        // Command bars are asked for only once at least one open document is known to be a text
        // document.
        for (const auto& document : application()->Documents())
            textDocument = textDocument || document->Kind() == office::DocumentKind::Text;
        if (!textDocument) return;
        auto bars = application()->CommandBarsOf(office::DocumentKind::Text);
        if (!HasOutputModeControl(*bars)) return;
        toolbar().SetCurrentOutputCombo(OutputCombo{});
        toolbar().ChooseOutputEntry(toolbar().OutputModeText());
    } catch (const std::exception&) {
    }
}

// The refresh has to precede IsBilingualOutput, since it may install the drop-down that the mode
// is read from. The application is dereferenced here, so the designer must be connected.
void PiloTXWordDesigner::OnTranslate(std::int16_t direction) {
    RefreshOutputCombo();
    auto writer = writer_(*application());
    const bool bilingual = toolbar().IsBilingualOutput();
    auto window = window_();
    DesignerMessages messages(identity());
    PiloAddinWordModule module(*writer, *window, messages);
    module.TranslateClick(direction, bilingual);
}

std::u16string PiloTXWordDesigner::PanelText() {
    auto writer = writer_(*application());
    // With no document open, or none active, the panel gets an empty string.
    if (!writer->HasDocuments()) return {};
    auto document = writer->ActiveDocument();
    if (!document) return {};
    return document->SelectionRange()->Text();
}

}  // namespace mv::officeaddins::writer
