#include "mailproxy/app/tray/addin_settings.h"

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace mv::mail {

namespace {

// The add-in manager is reached by name through IDispatch: the declarations
// of its applet interfaces cannot sit in this program beside its own
// IPiloVersion.
HRESULT CallByName(IDispatch* object, const char16_t* name, VARIANT* result) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPPARAMS none{};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, result, nullptr, nullptr);
}

}  // namespace

void ShowAddinManagerSettings() {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"PiloAddinSetupExe.Application", &clsid))) return;
    ComPtr<IDispatch> applet;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, applet.ReleaseAndGetVoidAddressOf())))
        return;
    if (FAILED(CallByName(applet.Get(), u"Show", nullptr))) return;
    VARIANT window;
    VariantInit(&window);
    CallByName(applet.Get(), u"GetHwnd", &window);  // its window comes forward by itself here
    VariantClear(&window);
}

}  // namespace mv::mail
