/*
 * Checks the type information a TextStore hands out, from the dispatch object to its type info and
 * on to the containing library. The fixture fetches the type info once, and the tests compare
 * attributes, names and indexes with the description of the test library. Another test calls the
 * object through the type info. The last one reads the metadata of an interface without IDispatch
 * directly and calls a member through its thunk.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atl/dispatch/tests/text_store.h"

namespace mv::atl::testing {
namespace {

// Copies the text and frees the BSTR, so each string may be taken once and its variable can then
// be used for another call.
std::u16string Take(BSTR text) {
    std::u16string result(BstrView(text));
    SysFreeString(text);
    return result;
}

class TypeInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = MakeComObject<TextStore>();
        ASSERT_EQ(S_OK, store_->QueryInterface(IID_IDispatch, dispatch_.ReleaseAndGetVoidAddressOf()));
        UINT count = 0;
        ASSERT_EQ(S_OK, dispatch_->GetTypeInfoCount(&count));
        ASSERT_EQ(1u, count);
        ASSERT_EQ(S_OK, dispatch_->GetTypeInfo(0, 0, info_.ReleaseAndGetAddressOf()));
    }

    ComPtr<TextStore> store_;
    ComPtr<IDispatch> dispatch_;
    ComPtr<ITypeInfo> info_;
};

TEST_F(TypeInfoTest, DescribesTheDualInterfaceOfTheDispatch) {
    ComPtr<ITypeInfo> none;
    // The object has a single type info, so index 0 is the one that works and 1 is already out of
    // range.
    EXPECT_EQ(DISP_E_BADINDEX, dispatch_->GetTypeInfo(1, 0, none.ReleaseAndGetAddressOf()));

    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info_->GetTypeAttr(&attr));
    EXPECT_EQ(IID_ITextStoreEx, attr->guid);
    EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
    EXPECT_EQ(12, attr->cFuncs);
    // Seven slots of IUnknown and IDispatch plus twelve members make 19; the attribute holds
    // bytes, not slots.
    EXPECT_EQ(19 * sizeof(void*), attr->cbSizeVft);
    EXPECT_EQ(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, attr->wTypeFlags);
    EXPECT_EQ(2, attr->wMajorVerNum);
    EXPECT_EQ(1, attr->wMinorVerNum);
    info_->ReleaseTypeAttr(attr);

    BSTR names[4] = {};
    UINT count = 0;
    // There is room for four names but only three are filled, because the [out, retval] parameter
    // is not counted.
    ASSERT_EQ(S_OK, info_->GetNames(0x2, names, 4, &count));
    ASSERT_EQ(3u, count);  // the member and the parameters a caller passes
    EXPECT_EQ(u"Repeat", Take(names[0]));
    EXPECT_EQ(u"text", Take(names[1]));
    EXPECT_EQ(u"times", Take(names[2]));
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, info_->GetNames(0x99, names, 4, &count));

    BSTR name = nullptr;
    // Outputs the caller does not need may be null.
    ASSERT_EQ(S_OK, info_->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(u"ITextStoreEx", Take(name));
}

TEST_F(TypeInfoTest, InvokeThroughTheTypeInfoReachesTheObject) {
    ComPtr<ITextStoreEx> ex;
    ASSERT_EQ(S_OK, store_->QueryInterface(IID_ITextStoreEx, ex.ReleaseAndGetVoidAddressOf()));
    LPOLESTR name = const_cast<LPOLESTR>(u"append");
    MEMBERID id = 0;
    ASSERT_EQ(S_OK, info_->GetIDsOfNames(&name, 1, &id));
    Variant text(u"via type info");
    DISPPARAMS params{&text, nullptr, 1, 0};
    // The instance is an untyped pointer, so the test passes the ITextStoreEx pointer that matches
    // the type info's interface. The name was looked up in lower case and still gives Append's id.
    ASSERT_EQ(S_OK, info_->Invoke(ex.Get(), id, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::vector<std::u16string>{u"via type info"}, store_->texts);
}

TEST_F(TypeInfoTest, ContainingLibraryListsInterfacesThenClasses) {
    ComPtr<ITypeLib> library;
    UINT index = 99;
    ASSERT_EQ(S_OK, info_->GetContainingTypeLib(library.ReleaseAndGetAddressOf(), &index));
    EXPECT_EQ(1u, index);  // ITextStore, ITextStoreEx, ITextStoreNative, TextStore
    ASSERT_EQ(4u, library->GetTypeInfoCount());

    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, library->GetLibAttr(&attr));
    EXPECT_EQ(LIBID_TextStoreLib, attr->guid);
    EXPECT_EQ(0x409u, attr->lcid);
    EXPECT_EQ(2, attr->wMajorVerNum);
    EXPECT_EQ(1, attr->wMinorVerNum);
    library->ReleaseTLibAttr(attr);

    BSTR name = nullptr, help = nullptr;
    ASSERT_EQ(S_OK, library->GetDocumentation(-1, &name, &help, nullptr, nullptr));
    EXPECT_EQ(u"TextStoreLib", Take(name));
    EXPECT_EQ(u"Text store test library", Take(help));
    // Both variables are free to be overwritten here, since Take has released the earlier strings.
    ASSERT_EQ(S_OK, library->GetDocumentation(0, &name, &help, nullptr, nullptr));
    EXPECT_EQ(u"ITextStore", Take(name));
    EXPECT_EQ(u"A list of texts", Take(help));

    struct Case {
        UINT index;
        TYPEKIND kind;
    };
    // The cases cover a dual interface, one based on IUnknown and the class, which follows the
    // three interfaces at index 3.
    for (const Case& c : {Case{0, TKIND_DISPATCH}, Case{2, TKIND_INTERFACE}, Case{3, TKIND_COCLASS}}) {
        TYPEKIND kind{};
        ASSERT_EQ(S_OK, library->GetTypeInfoType(c.index, &kind));
        EXPECT_EQ(c.kind, kind) << c.index;
    }
    TYPEKIND kind{};
    // Index 4 is the first one past the end: less the three interfaces it is 1, and there is one
    // class.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, library->GetTypeInfoType(4, &kind));

    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(S_OK, library->GetTypeInfoOfGuid(CLSID_TextStore, coclass.ReleaseAndGetAddressOf()));
    TYPEATTR* cls = nullptr;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&cls));
    EXPECT_EQ(TKIND_COCLASS, cls->typekind);
    EXPECT_EQ(3, cls->cImplTypes);
    EXPECT_EQ(TYPEFLAG_FCANCREATE, cls->wTypeFlags);
    coclass->ReleaseTypeAttr(cls);

    const CoClassInfo* text_store = mv::interfaces::kTextStoreLib.FindCoClass(CLSID_TextStore);
    ASSERT_NE(nullptr, text_store);
    // Compares addresses, so the class must refer to the same metadata object as the template and
    // not to an equal copy.
    EXPECT_EQ(&InterfaceMetadata<ITextStoreEx>::info, text_store->interfaces[0]);  // the default first

    ComPtr<ITypeInfo> unknown;
    // IDispatch is a base of described interfaces but is not itself an entry of this library.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, library->GetTypeInfoOfGuid(IID_IDispatch, unknown.ReleaseAndGetAddressOf()));
}

// An interface on IUnknown starts its own members at slot 3, so a single member gives four slots.
// It has a name but no dispatch id, and the name lookup must refuse it.
TEST(InterfaceMetadataTest, UnknownBasedInterfacesHaveSlotsButNoDispatch) {
    const InterfaceInfo& native = InterfaceMetadata<ITextStoreNative>::info;
    EXPECT_FALSE(native.IsDispatchable());
    ASSERT_EQ(1u, native.member_count);
    EXPECT_EQ(3u, native.members[0].slot);
    EXPECT_EQ(DISPID_UNKNOWN, native.members[0].dispid);
    EXPECT_EQ(4u, native.slot_count);

    LPOLESTR name = const_cast<LPOLESTR>(u"Peek");
    DISPID id = 0;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, IdsOfNamesFromMetadata(native, IID_NULL, &name, 1, &id));

    // The member table still calls the vtable, for callers that marshal by slot.
    auto store = MakeComObject<TextStore>();
    store->texts = {u"a", u"b"};
    ComPtr<ITextStoreNative> itf;
    ASSERT_EQ(S_OK, store->QueryInterface(IID_ITextStoreNative, itf.ReleaseAndGetVoidAddressOf()));
    LONG count = 0;
    // For an [out] parameter the array entry is the pointer itself, so the thunk writes straight
    // into count. The two stored texts make it 2.
    void* args[] = {&count};
    ASSERT_EQ(S_OK, native.members[0].call(itf.Get(), args));
    EXPECT_EQ(2, count);
}

}  // namespace
}  // namespace mv::atl::testing
