/*
 * Serves the component categories manager from inside the process and turns its calls into
 * registry edits under HKEY_CLASSES_ROOT. A request enters at BuiltInClassObject, which hands out
 * a BuiltInFactory; the factory's CreateInstance makes a CategoriesManager, and that writes or
 * deletes keys. The manager has no fields of its own, so separate instances act on the same
 * registry state. Batches are worked through in order and stop at the first registry error, with
 * the entries before it left as already changed.
 */
#include "platform/com/categories.h"

#include <cstdio>
#include <string>

#include "platform/com/com_object.h"
#include "platform/com/registry_access.h"

namespace mv::com {
namespace {

// These are literal key names in the registry layout, so renaming one would cut the code off from
// entries already registered.
const std::u16string kImplemented = u"Implemented Categories";
const std::u16string kRequired = u"Required Categories";

std::u16string ClassKey(REFCLSID clsid) { return u"CLSID\\" + FormatGuidW(clsid); }

// Lower-case hex without prefix or leading zeros: LCID 1033 (0x0409) becomes "409". The text is
// plain ASCII, so widening it char by char is exact.
std::u16string HexLocale(LCID lcid) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(lcid));
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Carries a registry error in a failing HRESULT: access denied, 5, becomes 0x80070005.
HRESULT FromWin32(LONG error) { return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(error)); }

class CategoriesManager final : public ComObject<ICatRegister> {
public:
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* categories) override {
        if (count && !categories) return E_INVALIDARG;
        for (ULONG i = 0; i < count; ++i) {
            const CATEGORYINFO& info = categories[i];
            std::u16string description(info.szDescription,
                                       std::char_traits<char16_t>::length(info.szDescription) < 128
                                           ? std::char_traits<char16_t>::length(info.szDescription)
                                           : 127);
            // The locale is the value name and the description its data, so one category key can
            // hold a description per locale.
            const LONG error = WriteRegistryString(HKEY_CLASSES_ROOT, u"Component Categories\\" + FormatGuidW(info.catid),
                                                   HexLocale(info.lcid), description);
            if (error != ERROR_SUCCESS) return FromWin32(error);
        }
        return S_OK;
    }

    HRESULT UnRegisterCategories(ULONG count, CATID* categories) override {
        if (count && !categories) return E_INVALIDARG;
        for (ULONG i = 0; i < count; ++i) {
            const LONG error = DeleteRegistryTree(HKEY_CLASSES_ROOT, u"Component Categories\\" + FormatGuidW(categories[i]));
            if (error != ERROR_SUCCESS) return FromWin32(error);
        }
        return S_OK;
    }

    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) override {
        return Register(clsid, kImplemented, count, categories);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) override {
        return Unregister(clsid, kImplemented, count, categories);
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) override {
        return Register(clsid, kRequired, count, categories);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) override {
        return Unregister(clsid, kRequired, count, categories);
    }

private:
    // Each membership is a bare key named by the category's GUID; no value is written. A count of
    // 0 succeeds without touching the registry, even with a null array.
    static HRESULT Register(REFCLSID clsid, const std::u16string& kind, ULONG count, CATID* categories) {
        if (count && !categories) return E_INVALIDARG;
        const std::u16string base = ClassKey(clsid) + u"\\" + kind + u"\\";
        for (ULONG i = 0; i < count; ++i) {
            const LONG error = CreateRegistryKey(HKEY_CLASSES_ROOT, base + FormatGuidW(categories[i]));
            if (error != ERROR_SUCCESS) return FromWin32(error);
        }
        return S_OK;
    }

    static HRESULT Unregister(REFCLSID clsid, const std::u16string& kind, ULONG count, CATID* categories) {
        if (count && !categories) return E_INVALIDARG;
        const std::u16string parent = ClassKey(clsid) + u"\\" + kind;
        for (ULONG i = 0; i < count; ++i) {
            const LONG error = DeleteRegistryTree(HKEY_CLASSES_ROOT, parent + u"\\" + FormatGuidW(categories[i]));
            if (error != ERROR_SUCCESS) return FromWin32(error);
        }
        // Reached only when every listed entry was deleted. Its result is not looked at, so a
        // parent that still holds other categories does not turn the call into a failure.
        DeleteRegistryKeyIfEmpty(HKEY_CLASSES_ROOT, parent);
        return S_OK;
    }
};

// The class object of the built-in classes: makes a new manager each time.
class BuiltInFactory final : public ComObject<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // The temporary pointer lives to the end of this statement, so the object survives on the
        // reference QueryInterface takes, or is destroyed here when riid is not answered.
        return MakeComObject<CategoriesManager>()->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

}  // namespace

HRESULT BuiltInClassObject(REFCLSID clsid, REFIID riid, void** object) {
    *object = nullptr;
    // The output is already null at this point, so a refused class leaves the caller no stale
    // pointer.
    if (clsid != CLSID_StdComponentCategoriesMgr) return CLASS_E_CLASSNOTAVAILABLE;
    return MakeComObject<BuiltInFactory>()->QueryInterface(riid, object);
}

}  // namespace mv::com
