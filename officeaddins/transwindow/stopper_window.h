#pragma once
// One translation window of the stand-in program: the members the add-ins
// call (ITransWindow, late-bound by name or through its proxy from another
// process) over a run that translates through the helper, shown in a
// TransWindowWidget while the run is open. The Japanese-to-English window
// holds the mutex "PiloTWStopper2" while it is open. A client that lets go
// during a translation (it ended or crashed) stops that translation.

#include <memory>

#include "interfaces/helper.h"
#include "interfaces/transwindow.h"
#include "interfaces/transwindow_dispatch.h"
#include "officeaddins/transwindow/trans_window_run.h"
#include "officeaddins/transwindow/trans_window_widget.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"

namespace mv::officeaddins {

inline constexpr char kJapaneseToEnglishMutex[] = "PiloTWStopper2";

class StopperWindow : public atl::DispatchObject<atl::DispatchImpl<ITransWindow>> {
public:
    // 0 English to Japanese, 1 Japanese to English.
    explicit StopperWindow(int direction);

    ULONG Release() override;

    HRESULT SetTitle(BSTR title) override;
    HRESULT StartTranslation(LONG length) override;
    HRESULT SetGenerateMode(LONG mode) override;
    HRESULT ExecuteTranslation(BSTR text, LONG* result) override;
    HRESULT GetTranslatedText(BSTR* text) override;
    HRESULT StopTranslation() override;
    HRESULT SetRange(LONG lower, LONG upper) override;
    HRESULT SetStep(LONG step) override;
    HRESULT StepIt() override;
    HRESULT SetPos(LONG position) override;

    TransWindowWidget& Widget() { return *widget_; }

protected:
    ~StopperWindow() override;

private:
    bool TranslateParagraph(const std::u16string& paragraph, std::u16string& translation);
    // Shows the run: the window and the mutex while it is open.
    HRESULT Shown();

    const int direction_;
    atl::ServerLock serverLock_;
    TransWindowRun run_;
    std::unique_ptr<TransWindowWidget> widget_;
    ComPtr<IXlateHelper4> helper_;
    bool engineTried_ = false;
    HANDLE mutex_ = nullptr;
    bool translating_ = false;
};

// The class object of one of the two windows.
ComPtr<IClassFactory> MakeStopperFactory(int direction);

}  // namespace mv::officeaddins
