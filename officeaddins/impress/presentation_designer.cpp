/*
 * Connects the presentation add-in's events to the translation module. A translation click and a
 * request for the panel text each build a fresh module from the presentation, a window client and
 * a message adapter, and drop all of them when done.
 */
#include "officeaddins/impress/presentation_designer.h"

#include "officeaddins/common/addin_messages.h"

namespace mv::officeaddins::impress {

namespace {

// The module's boxes as the add-in's boxes.
class DesignerMessages final : public AddinMessages {
public:
    explicit DesignerMessages(const AddinIdentity& identity) : identity_(identity) {}
    void ShowMessage(const std::u16string& text) override { ShowAddinMessage(text, MessageIcon::Information); }
    // The full qualification is needed because this member hides the free function of the same
    // name. The arguments also change order.
    void ReportAddinError(const std::u16string& place, const office::OfficeError& error) override {
        ::mv::officeaddins::ReportAddinError(identity_, error, place);
    }

private:
    const AddinIdentity& identity_;
};

// Unused by the runs that only read the selection.
class NoWindow final : public NoTransWindow<TransWindowClient> {
public:
    // The base class answers the shared operations; this one is specific to the presentation
    // client.
    bool StopTransWindow() override { return false; }
};

}  // namespace

PiloTXPPTDesigner::PiloTXPPTDesigner(AddinHost host, PresentationOf presentation, WindowMaker window)
    : AddinDesigner(IdentityOf(host), office::DocumentKind::Presentation),
      host_(host),
      presentation_(std::move(presentation)),
      window_(std::move(window)) {}

bool PiloTXPPTDesigner::LetDisconnectionRun(int removeMode) {
    // The 2000 build's exception (one host version on an old system) cannot
    // arise here, so it always cleans up.
    return host_ != AddinHost::PowerPoint2002 || removeMode != 1;
}

void PiloTXPPTDesigner::OnTranslate(std::int16_t direction) {
    // Presentation, window and messages are locals declared before the module that works on them,
    // so they are destroyed after it.
    auto presentation = presentation_(*application());
    const bool bilingual = toolbar().IsBilingualOutput();
    auto window = window_();
    DesignerMessages messages(identity());
    PiloTXPPTComAddin_XModule module(*presentation, *window, messages);
    module.TranslatePresentationSelection(bilingual, direction == 0 ? Direction::EnglishToJapanese
                                                                    : Direction::JapaneseToEnglish);
}

std::u16string PiloTXPPTDesigner::PanelText() {
    auto presentation = presentation_(*application());
    // Reading the selection never calls the window, so a client that does nothing is enough.
    NoWindow window;
    DesignerMessages messages(identity());
    return PiloTXPPTComAddin_XModule(*presentation, window, messages).GetSelectedPresentationText();
}

}  // namespace mv::officeaddins::impress
