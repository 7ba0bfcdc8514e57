/*
 * Removes an Office add-in by driving a late-bound COM object. CreateOfficeAddinRemover finds and
 * creates that object, and the remover it returns owns it. Remove then picks the dispatch id for
 * the application, makes the call through InvokeRemoval, and turns a failure into an HRESULT plus
 * readable text. COM must be initialised on the thread before the object is created.
 */
#include "addinsetup/removal_object.h"

#include "examples/applet/com_error_message.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"

namespace mv::addinsetup {

// A value outside the six cases yields DISPID_UNKNOWN, which Remove still hands to Invoke.
DISPID RemovalDispatchId(Application application) {
    switch (application) {
        case Application::kWord: return 0x60030006;
        case Application::kExcel: return 0x60030007;
        case Application::kOutlook: return 0x60030008;
        case Application::kAccess: return 0x60030009;
        case Application::kFrontPage: return 0x6003000A;
        case Application::kPowerPoint: return 0x6003000B;
    }
    return DISPID_UNKNOWN;
}

HRESULT InvokeRemoval(IDispatch& object, DISPID method, LONG waitTime, std::u16string_view addinProgID,
                      EXCEPINFO& exception) {
    BSTR progID = SysAllocStringLen(addinProgID.data(), static_cast<UINT>(addinProgID.size()));
    // Arguments go last to first.
    VARIANTARG arguments[2];
    VariantInit(&arguments[0]);
    VariantInit(&arguments[1]);
    arguments[0].vt = VT_BSTR | VT_BYREF;
    arguments[0].pbstrVal = &progID;
    arguments[1].vt = VT_I4 | VT_BYREF;
    arguments[1].plVal = &waitTime;
    // Two positional arguments and no named ones. Both point at locals of this call, so a value
    // the component writes back never reaches the caller.
    DISPPARAMS params{arguments, nullptr, 2, 0};
    UINT argumentError = 0;
    const HRESULT hr =
        object.Invoke(method, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &exception, &argumentError);
    // The component may have put another string in its place.
    SysFreeString(progID);
    return hr;
}

HRESULT DispatchOfficeAddinRemover::Remove(Application application, DWORD waitTime, const std::string& addinProgID,
                                           std::string& failure) {
    // Cleared first, so text from an earlier call cannot survive a success.
    failure.clear();
    EXCEPINFO exception{};
    HRESULT hr = InvokeRemoval(*object_, RemovalDispatchId(application), static_cast<LONG>(waitTime),
                               ToWide(addinProgID, CP_UTF8), exception);
    if (hr == DISP_E_EXCEPTION) {
        // DISP_E_EXCEPTION only says that the component raised an error; its own code replaces it
        // before the FAILED test below.
        hr = exception.scode;
        if (exception.bstrSource || exception.bstrDescription) {
            failure = "[" + ToNarrow(std::u16string(BstrView(exception.bstrSource)), CP_UTF8) + "] " +
                      ToNarrow(std::u16string(BstrView(exception.bstrDescription)), CP_UTF8) + "\n";
        }
        // InvokeRemoval leaves these strings to its caller. SysFreeString accepts null, so unset
        // fields need no test.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
    }
    if (FAILED(hr)) failure += mv::applet::ComErrorText(hr) + "\nCPiloAddinSetupDoc::RemoveVersionAddin()\n";
    return hr;
}

std::unique_ptr<OfficeAddinRemover> CreateOfficeAddinRemover() {
    CLSID clsid;
    // An unregistered ProgID ends here with null, before any object is created.
    if (FAILED(CLSIDFromProgID(ToWide(kRemovalObjectProgID, CP_UTF8).c_str(), &clsid))) return nullptr;
    ComPtr<IDispatch> object;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                object.ReleaseAndGetVoidAddressOf())) ||
        !object) {
        return nullptr;
    }
    return std::make_unique<DispatchOfficeAddinRemover>(std::move(object));
}

}  // namespace mv::addinsetup
