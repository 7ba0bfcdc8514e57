/*
 * Obtains the touch window's object from its local server by ProgID for each record and passes the
 * record on as a BSTR, so COM must already be initialized on the calling thread.
 */
#include "touch/sender/touch_sender.h"

#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::touch::sender {

HRESULT SendTouchRecord(const std::string& record) {
    ComPtr<IAppletInterface> touch;
    HRESULT result = CreateInstanceByProgId(u"PiloTouch.Application", CLSCTX_LOCAL_SERVER, IID_IAppletInterface,
                                            touch.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) return result;
    if (!touch) return E_NOINTERFACE;
    Bstr text{std::u16string_view(ToWide(record, CP_SJIS))};
    return touch->Command(0, text.Get());
}

}  // namespace mv::touch::sender
