#pragma once
// Component categories: which categories a class implements or requires,
// kept under HKCR\CLSID\{clsid}\Implemented Categories and
// \Required Categories, and the category descriptions under
// HKCR\Component Categories. The manager is the built-in class
// CLSID_StdComponentCategoriesMgr, created with CoCreateInstance.

#include "platform/com/unknown.h"

using CATID = GUID;
using REFCATID = const CATID&;

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
};

struct ICatRegister : IUnknown {
    virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* categories) = 0;
    virtual HRESULT UnRegisterCategories(ULONG count, CATID* categories) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
    // Removes the class's entries for these categories, and the
    // "Implemented Categories" key once it is empty.
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
    virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) = 0;
};

inline constexpr CLSID CLSID_StdComponentCategoriesMgr = mv::MakeGuid("0002E005-0000-0000-C000-000000000046");
inline constexpr IID IID_ICatRegister = mv::MakeGuid("0002E012-0000-0000-C000-000000000046");
MV_INTERFACE_ID(ICatRegister, "0002E012-0000-0000-C000-000000000046")

// Categories the suite's controls declare.
inline constexpr CATID CATID_SafeForInitializing = mv::MakeGuid("7DD95802-9882-11CF-9FA9-00AA006C42C4");
inline constexpr CATID CATID_SafeForScripting = mv::MakeGuid("7DD95801-9882-11CF-9FA9-00AA006C42C4");

namespace mv::com {
// The class objects this layer serves itself (the categories manager):
// S_OK with the object, or CLASS_E_CLASSNOTAVAILABLE.
HRESULT BuiltInClassObject(REFCLSID clsid, REFIID riid, void** object);
}  // namespace mv::com
