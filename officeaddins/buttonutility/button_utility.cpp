/*
 * Offers the button choices to the add-ins as a COM object. It converts between BSTR and UTF-8,
 * leaves the choice of component to ButtonProgId, and passes the window calls on to the one that
 * UtilityWindow returns.
 */
#include "officeaddins/buttonutility/button_utility.h"

#include "officeaddins/buttonutility/button_choices.h"
#include "officeaddins/buttonutility/button_utility_window.h"
#include "platform/atl/server/class_factory.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::officeaddins {
namespace {

std::string Utf8(BSTR text) { return ToNarrow(std::u16string(BstrView(text)), CP_UTF8); }

}  // namespace

// Detach hands the string over to the caller, who has to free it. When no component serves the
// button, the result is an empty string and still S_OK.
HRESULT ButtonUtility::GetBottunProgID(SHORT command, BSTR host, BSTR* progId) {
    if (!progId) return E_POINTER;
    *progId = Bstr(ToWide(ButtonProgId(Utf8(host), command), CP_UTF8)).Detach();
    return S_OK;
}

HRESULT ButtonUtility::GetBottunOption(SHORT, BSTR, SHORT* option) {
    if (!option) return E_POINTER;
    *option = 0;
    return S_OK;
}

HRESULT ButtonUtility::Show() {
    ButtonUtilityWindow& window = UtilityWindow();
    window.show();
    window.raise();
    window.activateWindow();
    return S_OK;
}

// Other command numbers are accepted and do nothing.
HRESULT ButtonUtility::Command(SHORT command, BSTR host) {
    // 0 sets up the host's buttons; the utility has no other command.
    if (command == 0) UtilityWindow().SetHost(Utf8(host));
    return S_OK;
}

// What comes back is no window handle but a flag: 1 while the window is visible, else 0.
HRESULT ButtonUtility::GetHwnd(LONG* hwnd) {
    if (!hwnd) return E_POINTER;
    *hwnd = UtilityWindow().isVisible() ? 1 : 0;
    return S_OK;
}

ComPtr<IClassFactory> MakeButtonUtilityFactory() { return atl::ClassFactory<ButtonUtility>::Create(); }

}  // namespace mv::officeaddins
