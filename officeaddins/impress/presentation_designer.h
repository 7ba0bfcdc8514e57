#pragma once
// PiloTXPPTDesigner: the presentation program's add-in object, in its two
// builds (PowerPoint2000 and PowerPoint2002 identities). It puts up the
// shared toolbar, runs a translation click over the active window's
// selection with the drop-down's output mode, and hands the selected text to
// the panel buttons.

#include <functional>
#include <memory>

#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/trans_window_adapter.h"
#include "officeaddins/impress/presentation_translation.h"

namespace mv::officeaddins::impress {

// The presentation add-in's set of window operations over the shared client.
class PowerPointTransWindow final : public TXTransWindow<TransWindowClient, PowerPointTXTrans> {
public:
    bool StopTransWindow() override { return trans_.StopTransWindow(); }
};

class PiloTXPPTDesigner final : public AddinDesigner {
public:
    // The presentation slice of the office the designer is connected to.
    using PresentationOf = std::function<std::unique_ptr<office::PresentationApplication>(office::Application&)>;
    using WindowMaker = std::function<std::unique_ptr<TransWindowClient>()>;

    // `host` is AddinHost::PowerPoint2000 or AddinHost::PowerPoint2002.
    PiloTXPPTDesigner(AddinHost host, PresentationOf presentation,
                      WindowMaker window = [] { return std::make_unique<PowerPointTransWindow>(); });

protected:
    // The 2002 build keeps its toolbar when the user unloads it (remove mode 1).
    bool LetDisconnectionRun(int removeMode) override;
    void OnTranslate(std::int16_t direction) override;
    std::u16string PanelText() override;

private:
    AddinHost host_;
    PresentationOf presentation_;
    WindowMaker window_;
};

}  // namespace mv::officeaddins::impress
