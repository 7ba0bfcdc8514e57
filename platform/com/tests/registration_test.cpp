// Component categories and type-library registration, read back from the registry.

#include <vector>

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/categories.h"
#include "platform/com/registry_access.h"
#include "platform/com/tests/com_test_support.h"
#include "platform/com/type_library.h"

namespace {

using mv::com::ReadRegistryString;
using mv::com::RegistryKeyExists;

// Registers COM component categories and a type library, then reads back the keys they leave under
// HKEY_CLASSES_ROOT. One test adds and removes categories on a class key through the standard
// category manager. The other passes RegisterTypeLib a hand-made ITypeLib whose type infos each
// stand for a different registration case, then unregisters the library by id. Both use kEngine,
// as a class key in the first and as a coclass id in the second. The steps run in order, since
// later checks build on the registry state that earlier ones left.
const CLSID kEngine = mv::MakeGuid("AD753890-8CF1-44BF-A8C5-10B604A3BE0C");
const GUID kLibrary = mv::MakeGuid("DDEEF071-1950-4F91-8BD1-9C4748EDE4A2");

TEST(ComponentCategories, ImplementedCategoriesComeAndGo) {
    // Declared before the interface pointer so that it is destroyed after the pointer has released
    // the manager.
    mv::testing::ApartmentScope apartment;
    mv::ComPtr<ICatRegister> categories;
    ASSERT_EQ(mv::CreateInstance(CLSID_StdComponentCategoriesMgr, CLSCTX_INPROC_SERVER, &categories), S_OK);

    const std::u16string classKey = u"CLSID\\" + mv::FormatGuidW(kEngine);
    ASSERT_EQ(mv::com::WriteRegistryString(HKEY_CLASSES_ROOT, classKey, u"", u"Engine"), ERROR_SUCCESS);
    CATID both[] = {CATID_SafeForInitializing, CATID_SafeForScripting};
    ASSERT_EQ(categories->RegisterClassImplCategories(kEngine, 2, both), S_OK);
    const std::u16string implemented = classKey + u"\\Implemented Categories\\";
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented + u"{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented + u"{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));

    // A count of 1 takes only both[0], CATID_SafeForInitializing, so the 7DD95802 key goes and the
    // 7DD95801 key stays.
    ASSERT_EQ(categories->UnRegisterClassImplCategories(kEngine, 1, both), S_OK);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented + u"{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented + u"{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
    ASSERT_EQ(categories->UnRegisterClassImplCategories(kEngine, 2, both), S_OK);  // removing twice is fine
    // With the last category gone the emptied container key must go too, while the class key that
    // the test wrote stays.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, classKey + u"\\Implemented Categories"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, classKey));

    // The empty braces zero szDescription, which keeps the text terminated: the copy below writes
    // the characters without a terminator.
    CATEGORYINFO info{CATID_SafeForScripting, 0x409, {}};
    const std::u16string description = u"Controls safely scriptable";
    std::copy(description.begin(), description.end(), info.szDescription);
    ASSERT_EQ(categories->RegisterCategories(1, &info), S_OK);
    // The description is stored in a value named by the locale id in hex without a prefix, so
    // 0x409 becomes "409".
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT,
                                 u"Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", u"409"),
              description);
}

// A type library of two interfaces and a class, as the interface metadata describes one.
class FakeTypeInfo final : public mv::ComObject<ITypeInfo> {
public:
    FakeTypeInfo(GUID guid, TYPEKIND kind, WORD flags, std::u16string name)
        : name_(std::move(name)) {
        attributes_ = TYPEATTR{};
        attributes_.guid = guid;
        attributes_.typekind = kind;
        attributes_.wTypeFlags = flags;
    }
    // Lends a pointer to the member rather than a copy, so it is valid only while this object
    // lives. The counter stays raised until the matching ReleaseTypeAttr.
    HRESULT GetTypeAttr(TYPEATTR** attributes) override {
        *attributes = &attributes_;
        ++outstanding;
        return S_OK;
    }
    void ReleaseTypeAttr(TYPEATTR*) override { --outstanding; }
    HRESULT GetNames(MEMBERID, BSTR*, UINT, UINT*) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) override { return E_NOTIMPL; }
    HRESULT Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    // Fills in the name alone and leaves the other out parameters untouched. Detach passes the
    // string to the caller, who must free it.
    HRESULT GetDocumentation(MEMBERID, BSTR* name, BSTR*, DWORD*, BSTR*) override {
        if (name) *name = mv::Bstr(name_).Detach();
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }

    // Shared by the instances, so one check for zero after registration covers the attributes
    // taken from the whole library.
    static inline int outstanding = 0;

private:
    TYPEATTR attributes_;
    std::u16string name_;
};

class FakeTypeLib final : public mv::ComObject<ITypeLib> {
public:
    // Four cases: a dual interface and an automation-compatible one, which are expected to get
    // Interface keys, then an interface with neither flag and a coclass, which are not.
    FakeTypeLib() {
        infos_.push_back(mv::MakeComObject<FakeTypeInfo>(mv::MakeGuid("11111111-0000-0000-0000-000000000001"),
                                                         TKIND_DISPATCH, TYPEFLAG_FDUAL, u"ITranslationEngine3"));
        infos_.push_back(mv::MakeComObject<FakeTypeInfo>(mv::MakeGuid("11111111-0000-0000-0000-000000000002"),
                                                         TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION, u"ISink"));
        infos_.push_back(mv::MakeComObject<FakeTypeInfo>(mv::MakeGuid("11111111-0000-0000-0000-000000000003"),
                                                         TKIND_INTERFACE, 0, u"IHidden"));
        infos_.push_back(mv::MakeComObject<FakeTypeInfo>(kEngine, TKIND_COCLASS, TYPEFLAG_FCANCREATE,
                                                         u"TranslationEngine"));
        // Version 1.0, locale 0x409 and SYS_WIN32 become the path 1.0\409\win32 below the
        // library's key.
        attributes_ = TLIBATTR{kLibrary, 0x409, SYS_WIN32, 1, 0, 0};
    }
    UINT GetTypeInfoCount() override { return static_cast<UINT>(infos_.size()); }
    // An index past the end makes at() throw instead of returning a failure code.
    HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override { return infos_.at(index).CopyTo(info); }
    HRESULT GetTypeInfoType(UINT, TYPEKIND*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfoOfGuid(REFGUID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetLibAttr(TLIBATTR** attributes) override {
        *attributes = &attributes_;
        return S_OK;
    }
    // GetLibAttr lends a member, so there is nothing to free here.
    void ReleaseTLibAttr(TLIBATTR*) override {}
    HRESULT GetDocumentation(INT, BSTR* name, BSTR* doc, DWORD*, BSTR*) override {
        if (name) *name = mv::Bstr(std::u16string_view(u"PiloEJTranslationEngineLib")).Detach();
        if (doc) *doc = mv::Bstr(std::u16string_view(u"Engine Type Library")).Detach();
        return S_OK;
    }

private:
    std::vector<mv::ComPtr<ITypeInfo>> infos_;
    TLIBATTR attributes_;
};

TEST(TypeLibraryRegistration, WritesAndRemovesTypeLibAndInterfaceKeys) {
    auto library = mv::MakeComObject<FakeTypeLib>();
    const std::u16string libKey = u"TypeLib\\{DDEEF071-1950-4F91-8BD1-9C4748EDE4A2}";
    const std::u16string dual = u"Interface\\{11111111-0000-0000-0000-000000000001}";
    const std::u16string custom = u"Interface\\{11111111-0000-0000-0000-000000000002}";
    const std::u16string hidden = u"Interface\\{11111111-0000-0000-0000-000000000003}";
    // An interface of another library must survive the removal.
    ASSERT_EQ(mv::com::WriteRegistryString(HKEY_CLASSES_ROOT, u"Interface\\{22222222-0000-0000-0000-000000000001}\\TypeLib",
                                           u"", u"{22222222-0000-0000-0000-0000000000FF}"),
              ERROR_SUCCESS);

    ASSERT_EQ(RegisterTypeLib(library.Get(), u"/opt/suite/bin/TenzoEngine", u"/opt/suite/help"), S_OK);
    EXPECT_EQ(FakeTypeInfo::outstanding, 0);
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, libKey + u"\\1.0"), u"Engine Type Library");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, libKey + u"\\1.0\\409\\win32"), u"/opt/suite/bin/TenzoEngine");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, libKey + u"\\1.0\\FLAGS"), u"0");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, libKey + u"\\1.0\\HELPDIR"), u"/opt/suite/help");

    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, dual), u"ITranslationEngine3");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, dual + u"\\ProxyStubClsid32"),
              u"{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, dual + u"\\TypeLib"), u"{DDEEF071-1950-4F91-8BD1-9C4748EDE4A2}");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, dual + u"\\TypeLib", u"Version"), u"1.0");
    EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, custom), u"ISink");
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, hidden));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"Interface\\" + mv::FormatGuidW(kEngine)));

    // The library was registered for locale 0x409, so asking for 0x411 must fail and take nothing
    // away: the next call still finds its entry.
    EXPECT_EQ(UnRegisterTypeLib(kLibrary, 1, 0, 0x411, SYS_WIN32), TYPE_E_REGISTRYACCESS);
    ASSERT_EQ(UnRegisterTypeLib(kLibrary, 1, 0, 0x409, SYS_WIN32), S_OK);
    // Once its only version is removed the library's own key goes, and so do the keys of the two
    // interfaces registered with it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, libKey));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, dual));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, custom));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, u"Interface\\{22222222-0000-0000-0000-000000000001}"));
}

}  // namespace
