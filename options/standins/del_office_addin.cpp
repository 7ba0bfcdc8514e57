// The office add-in removal component that the preferences editor's add-in
// page calls before it takes an add-in out of the word processor's list
// ("TZDelOfficeAddin.DelOfficeAddinClass", libTZDelOfficeAddin.so beside the
// program). Our office reads an add-in's host key at every start, so taking
// the key away is the whole removal; the component checks the call (a wait
// time and the add-in's ProgID, both by reference) and returns.

#include <string>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/win32/errors.h"
#include "platform/win32/module.h"
#include "platform/win32/registry.h"

// An in-process COM server with one method, called by number, that validates its arguments and
// changes nothing itself. COM asks DllGetClassObject for a Factory, the Factory makes a
// DelOfficeAddinClass, and the caller reaches that object through Invoke. DllRegisterServer has to
// run first, since it writes the registry entries that lead from the ProgID to the class ID and on
// to the library's path.
#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kProgID[] = "TZDelOfficeAddin.DelOfficeAddinClass";
constexpr char kClassId[] = "{6E0C3B52-9A1D-4F0B-8C57-2D41A9E0B7C3}";
// Must hold the same digits as kClassId: that text goes into the registry, while this value is
// compared in DllGetClassObject. If they differ, activation by the registered ID ends in
// CLASS_E_CLASSNOTAVAILABLE.
constexpr CLSID kClsid = mv::MakeGuid("6E0C3B52-9A1D-4F0B-8C57-2D41A9E0B7C3");
// Callers must know this number, because GetIDsOfNames resolves no name. kRemoveAddinMethod in
// options/system_office_suite_access.cpp has to stay equal to it.
constexpr DISPID kRemoveAddin = 0x60030000;

// Accepts a value passed directly or by reference: for VT_I4, which is 3, both 3 and 0x4003 match,
// since VT_BYREF is the bit 0x4000.
bool Is(const VARIANTARG& argument, VARTYPE type) {
    return argument.vt == type || argument.vt == (type | VT_BYREF);
}

class DelOfficeAddinClass final : public mv::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                   UINT* argumentError) override {
        if (member != kRemoveAddin || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        // The count is settled before rgvarg is indexed below, so both elements exist by then.
        if (!params || params->cArgs != 2) return DISP_E_BADPARAMCOUNT;
        if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        // Last argument first: the ProgID, then the wait time.
        if (!Is(params->rgvarg[1], VT_I4)) {
            // The reported index is the position in rgvarg, so 1 means the wait time although a
            // caller writes it first.
            if (argumentError) *argumentError = 1;
            return DISP_E_TYPEMISMATCH;
        }
        if (!Is(params->rgvarg[0], VT_BSTR)) {
            if (argumentError) *argumentError = 0;
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }
};

class Factory final : public mv::ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return mv::MakeComObject<DelOfficeAddinClass>()->QueryInterface(riid, object);
    }
    // Locks need no count, because DllCanUnloadNow answers S_FALSE whatever is in use.
    HRESULT LockServer(BOOL) override { return S_OK; }
};

bool WriteDefault(const std::string& path, const std::string& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // A null value name addresses the key's default value. The size includes the terminating null,
    // so the 36 characters of kProgID are stored as 37 bytes.
    const bool written = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

}  // namespace

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
    return mv::MakeComObject<Factory>()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return S_FALSE; }

MV_EXPORT HRESULT DllRegisterServer() {
    char path[4096];
    const DWORD length = GetModuleFileNameA(mv::ThisModule(), path, sizeof path);
    // A length equal to the buffer size means the path was cut off, and a shortened path must not
    // be registered.
    if (length == 0 || length >= sizeof path) return E_UNEXPECTED;
    const std::string classKey = std::string("CLSID\\") + kClassId;
    // The chain stops at the first write that fails; keys written before it stay until
    // DllUnregisterServer deletes both trees.
    const bool written = WriteDefault(kProgID + std::string("\\CLSID"), kClassId) &&
                         WriteDefault(classKey, "DelOfficeAddinClass") &&
                         WriteDefault(classKey + "\\ProgID", kProgID) &&
                         WriteDefault(classKey + "\\InprocServer32", std::string(path, length));
    return written ? S_OK : E_FAIL;
}

MV_EXPORT HRESULT DllUnregisterServer() {
    // The results are not looked at, so unregistering a component that was never registered also
    // returns S_OK.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgID);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClassId).c_str());
    return S_OK;
}
