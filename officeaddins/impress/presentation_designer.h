#pragma once
// PiloTXPPTDesigner: the presentation program's add-in object, in its two
// builds (PowerPoint2000 and PowerPoint2002 identities). It puts up the
// shared toolbar, runs a translation click over the active window's
// selection with the drop-down's output mode, and hands the selected text to
// the panel buttons.

#include <functional>
#include <memory>

#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/tx_trans.h"
#include "officeaddins/impress/presentation_translation.h"

namespace mv::officeaddins::impress {

// The presentation add-in's set of window operations over the shared client.
class PowerPointTransWindow final : public TransWindowClient {
public:
    bool CreateTransWindow(int direction) override {
        return trans_.CreateTransWindow(static_cast<std::int16_t>(direction));
    }
    bool ShowTransWindow(const std::u16string& title, std::int32_t length) override {
        std::u16string text = title;
        return trans_.ShowTransWindow(text, length);
    }
    std::int32_t TranslateByTransWindow(const std::u16string& text, std::u16string& translated) override {
        std::u16string sent = text;
        return trans_.TranslateByTransWindow(sent, translated);
    }
    bool StopTransWindow() override { return trans_.StopTransWindow(); }
    void ReleaseTransWindow() override { trans_.ReleaseTransWindow(); }

private:
    PowerPointTXTrans trans_;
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
