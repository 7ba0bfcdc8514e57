#pragma once
// PiloTXWordDesigner: the word processor's add-in object. It puts up the
// shared toolbar, runs a translation click through PiloAddinWordModule with
// the output mode of the drop-down, and hands the selected text to the panel
// buttons. The office's normal-template prompt has no counterpart here, so
// the connection changes nothing of the office's options.

#include <functional>
#include <memory>

#include "officeaddins/common/addin_designer.h"
#include "officeaddins/common/tx_trans.h"
#include "officeaddins/writer/word_trans_window.h"
#include "platform/hosts/office/writer_model.h"

namespace mv::officeaddins::writer {

// The word processor's set of window operations over the shared client.
class WordTXTransWindow final : public WordTransWindow {
public:
    bool CreateTransWindow(std::int16_t direction) override { return trans_.CreateTransWindow(direction); }
    void ReleaseTransWindow() override { trans_.ReleaseTransWindow(); }
    bool ShowTransWindow(std::u16string& title, std::int32_t length) override {
        return trans_.ShowTransWindow(title, length);
    }
    void SetTransOutputMode(std::int32_t mode) override { trans_.SetTransOutputMode(mode); }
    bool StopTransWindow() override { return trans_.StopTransWindow(); }
    std::int32_t TranslateByTransWindow(std::u16string& text, std::u16string& translated) override {
        return trans_.TranslateByTransWindow(text, translated);
    }

private:
    WordTXTrans trans_;
};

class PiloTXWordDesigner final : public AddinDesigner {
public:
    // The word processor's slice of the office the designer is connected to.
    using WriterOf = std::function<std::unique_ptr<office::WriterApplication>(office::Application&)>;
    using WindowMaker = std::function<std::unique_ptr<WordTransWindow>()>;

    // `window` makes the translation-window client of one run.
    explicit PiloTXWordDesigner(WriterOf writer,
                                WindowMaker window = [] { return std::make_unique<WordTXTransWindow>(); });

    // Looks the output-mode drop-down up in the active document's bars; a
    // drop-down found is the one the click reads. Errors are ignored.
    void RefreshOutputCombo();

protected:
    void OnTranslate(std::int16_t direction) override;
    std::u16string PanelText() override;

private:
    WriterOf writer_;
    WindowMaker window_;
};

}  // namespace mv::officeaddins::writer
