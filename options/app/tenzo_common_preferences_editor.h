#pragma once
// The preferences editor's applet object: Command shows the sheet, which the
// object owns; while the sheet is visible it holds a reference to the object,
// and the object holds the server up for its whole life.

#include <memory>

#include "interfaces/options.h"
#include "interfaces/options_dispatch.h"
#include "options/config_dialog.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/error_info.h"

namespace mv::options {

inline constexpr char kSheetMutex[] = "TenzoOptions";

class CTenzoCommonPreferencesEditor final : public ComObject<atl::DispatchImpl<ITenzoAppletInterface>, ISupportErrorInfo>,
                                            public ConfigDialogOwner {
public:
    CTenzoCommonPreferencesEditor();
    ~CTenzoCommonPreferencesEditor() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // Shows this process's sheet, made on first use; nothing when another
    // process holds the sheet. The arguments are not used.
    HRESULT Command(LONG lCommand, BSTR bstrCommand, BSTR bstrEnginePair) override;
    // A number naming the sheet in this process; 0 before Command made one.
    HRESULT GetHwnd(LONG* hwnd) override;
    HRESULT Quit(LONG* lReturn) override;
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    void SheetVisibilityChanged(bool visible) override;
    void OwnerClosed(bool cancelled) override;

    ConfigDialog* Sheet() const { return sheet_.get(); }
    // Where a test's sheet gets its languages (the engine locator's by default).
    static void SetLanguageSourceForTesting(FontOptions::LanguageSource languages);

private:
    atl::ServerLock serverLock_;
    std::unique_ptr<ConfigDialog> sheet_;
};

ComPtr<IClassFactory> MakeTenzoCommonPreferencesEditorFactory();

// The sheet of the process, null when none is shown.
ConfigDialog* ProcessSheet();

}  // namespace mv::options
