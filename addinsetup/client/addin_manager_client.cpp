#include "addinsetup/client/addin_manager_client.h"

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace mv::addinsetup {

namespace {

// The applet interface that holds Show and GetHwnd. Its declaration cannot
// sit in every caller beside the caller's own IPiloVersion, so the object is
// called by name through it: late binding crosses processes only through a
// described dual interface, never through a plain IDispatch.
constexpr IID kAppletInterface2 = mv::MakeGuid("93B7F827-4D1B-4ABA-A823-9DABE3BF8EF5");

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
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, kAppletInterface2, applet.ReleaseAndGetVoidAddressOf())))
        return;
    if (FAILED(CallByName(applet.Get(), u"Show", nullptr))) return;
    VARIANT window;
    VariantInit(&window);
    CallByName(applet.Get(), u"GetHwnd", &window);  // its window comes forward by itself here
    VariantClear(&window);
}

}  // namespace mv::addinsetup
