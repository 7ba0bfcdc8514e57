/*
 * Puts a counting COM object where the tray looks for the add-in manager: a ProgID entry leads to
 * a test CLSID, whose registered factory makes a new object for each request. The object answers
 * Show and GetHwnd by dispatch id and adds each call to one process-wide set of counters. An
 * installation has to live as long as the tested code may activate the ProgID; making one sets the
 * counters back to zero.
 */
#include "mailproxy/app/tests/addin_manager_double.h"

#include <string>

#include "platform/com/activation.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/win32/registry.h"

namespace mv::mail::testing {

namespace {

// Both spellings must name the same GUID: the text goes into the registry, the binary form into
// the class registration.
constexpr GUID kDoubleClsid = MakeGuid("6A1F3B52-0D4E-4C97-8E21-7F5A9B3C1D02");
constexpr char kDoubleClsidText[] = "{6A1F3B52-0D4E-4C97-8E21-7F5A9B3C1D02}";
constexpr DISPID kShow = 0xc9;
constexpr DISPID kGetHwnd = 0x12d;

// Answers the two members the tray calls by name, through the applet
// interface that holds them (a dual interface begins with IDispatch's slots).
class AddinManager final : public ComObject<IDispatch> {
public:
    AddinManager() { ++AddinManagerDouble().made; }
    HRESULT QueryInterface(REFIID riid, void** out) override {
        // A caller asking for this interface gets the plain IDispatch pointer, so it may use the
        // IDispatch slots only.
        if (out && riid == MakeGuid("93B7F827-4D1B-4ABA-A823-9DABE3BF8EF5")) {
            AddRef();
            *out = static_cast<IDispatch*>(this);
            return S_OK;
        }
        return ComObject<IDispatch>::QueryInterface(riid, out);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (count != 1) return E_INVALIDARG;
        const std::u16string name(names[0]);
        ids[0] = name == u"Show" ? kShow : name == u"GetHwnd" ? kGetHwnd : DISPID_UNKNOWN;
        return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if (member == kShow) {
            ++AddinManagerDouble().shown;
            return S_OK;
        }
        if (member == kGetHwnd) {
            // Counted even when the caller passes no place for the result.
            ++AddinManagerDouble().windowAsked;
            if (result) {
                result->vt = VT_I4;
                result->lVal = 7;
            }
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class AddinManagerFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** object) override {
        // The local reference goes on return, so the object lives on the one QueryInterface gave;
        // if that fails, the object goes but stays counted as made.
        ComPtr<IDispatch> made(new AddinManager());
        return made->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

AddinManagerCalls& AddinManagerDouble() {
    static AddinManagerCalls calls;
    return calls;
}

AddinManagerInstallation::AddinManagerInstallation() {
    AddinManagerDouble() = AddinManagerCalls{};
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, "PiloAddinSetupExe.Application\\CLSID", 0, nullptr, REG_OPTION_NON_VOLATILE,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // The null name sets the key's default value, and sizeof takes in the closing null that REG_SZ
    // data carries.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDoubleClsidText), sizeof kDoubleClsidText);
    RegCloseKey(key);
    DWORD cookie = 0;
    ComPtr<IClassFactory> factory(new AddinManagerFactory());
    CoRegisterClassObject(kDoubleClsid, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    cookie_ = cookie;
}

AddinManagerInstallation::~AddinManagerInstallation() {
    CoRevokeClassObject(static_cast<DWORD>(cookie_));
    // Takes the CLSID subkey along, so that the ProgID no longer leads to a class that has been
    // revoked.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "PiloAddinSetupExe.Application");
}

}  // namespace mv::mail::testing
