// CommonInterface in the calling process: the one table, aggregation, late
// binding and the members' answers.

#include <string>

#include <gtest/gtest.h>

#include "commonui/common_interface.h"
#include "commonui/common_ui_app.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "platform/com/stream.h"

namespace mv::commonui {
namespace {

// The null outer makes a plain object. The returned pointer holds its only reference, so a test
// decides when the object and its application lock go.
ComPtr<IAppletInterface4> MakeObject() {
    ComPtr<IAppletInterface4> object;
    EXPECT_EQ(CommonInterface::Create(nullptr, IID_IAppletInterface4, object.ReleaseAndGetVoidAddressOf()), S_OK);
    return object;
}

TEST(CommonInterface, MembersAnswerAsTheProtocolSays) {
    ComPtr<IAppletInterface4> object = MakeObject();
    // The count belongs to the whole process, so an exact 1 also needs every earlier test to have
    // released its objects.
    EXPECT_EQ(CPiloCommonUIApp::Instance().Locks(), 1);
    // Starting from -1 shows that the member writes the 0 itself.
    LONG hwnd = -1;
    EXPECT_EQ(object->GetHwnd(&hwnd), S_OK);
    EXPECT_EQ(hwnd, 0);
    Bstr x(u"x");
    Bstr y(u"y");
    EXPECT_EQ(object->Show(), S_OK);
    EXPECT_EQ(object->ShowEx(nullptr), S_OK);
    EXPECT_EQ(object->Command(1, x.Get()), S_OK);
    EXPECT_EQ(object->PanelCommand(2, y.Get()), S_OK);
    EXPECT_EQ(object->PanelCommandEx(2, y.Get(), nullptr), S_OK);
    // A null command string must be accepted as well.
    EXPECT_EQ(object->CommandEx(1, nullptr, nullptr), S_OK);
    // The caller's values stay: neither member writes its answer.
    LONG asked = 7;
    EXPECT_EQ(object->Inquire(&asked), S_OK);
    EXPECT_EQ(asked, 7);
    LONG quit = 7;
    EXPECT_EQ(object->Quit(&quit), E_NOTIMPL);
    EXPECT_EQ(quit, 7);
    BSTR title = nullptr, path = nullptr, version = nullptr;
    ASSERT_EQ(object->GetVersion(&title, &path, &version), S_OK);
    // COM leaves returned strings to the caller, so each one goes into an owner at once, before a
    // check can end the test.
    Bstr t = Bstr::Attach(title), p = Bstr::Attach(path), v = Bstr::Attach(version);
    EXPECT_EQ(t.View(), u"--");  // this test program has no version block
    EXPECT_EQ(v.View(), u"--");
    object.Reset();
    EXPECT_EQ(CPiloCommonUIApp::Instance().Locks(), 0);
}

TEST(CommonInterface, EveryInterfaceIsTheOneTableAndThereIsNoErrorInfo) {
    ComPtr<IAppletInterface4> object = MakeObject();
    for (const IID& iid : {IID_IDispatch, IID_IPiloVersion, IID_IAppletInterface, IID_IAppletInterface2,
                           IID_IAppletInterface3, IID_IAppletInterface4, IID_ICommonInterface}) {
        void* found = nullptr;
        ASSERT_EQ(object->QueryInterface(iid, &found), S_OK);
        // Compares raw addresses: an interface answered from a table of its own would fail here
        // even if it worked when called.
        EXPECT_EQ(found, static_cast<void*>(object.Get()));
        // Each successful query added a reference. Any COM interface begins with IUnknown, so the
        // untyped pointer can be released this way.
        static_cast<IUnknown*>(found)->Release();
    }
    // The non-null start value shows that a refused query clears the caller's pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IID_ISupportErrorInfo, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

// An outer object that holds CommonInterface as its inner object.
class Outer final : public ComObject<IPersist> {
public:
    // The pointer received is the inner object's own IUnknown, which does not forward to the outer
    // object; a forwarding one would make the outer object count a reference to itself.
    Outer() { EXPECT_EQ(CommonInterface::Create(this, IID_IUnknown, inner_.ReleaseAndGetVoidAddressOf()), S_OK); }
    // IUnknown has to be answered here and not by the inner object, or the aggregate would have
    // two identities. Other interfaces fall through to the inner object, whose tables send their
    // queries back here.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IPersist) return ComObject<IPersist>::QueryInterface(riid, out);
        return inner_->QueryInterface(riid, out);
    }
    HRESULT GetClassID(CLSID* clsid) override {
        *clsid = CLSID_CommonInterface;
        return S_OK;
    }

private:
    ComPtr<IUnknown> inner_;
};

TEST(CommonInterface, AggregatedEveryInnerInterfaceAnswersWithTheOuterIdentity) {
    ComPtr<Outer> outer = MakeComObject<Outer>();
    IUnknown* outerIdentity = nullptr;
    ASSERT_EQ(outer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&outerIdentity)), S_OK);
    for (const IID& iid : {IID_IDispatch, IID_IAppletInterface2, IID_IAppletInterface4, IID_ICommonInterface}) {
        IUnknown* inner = nullptr;
        ASSERT_EQ(outer->QueryInterface(iid, reinterpret_cast<void**>(&inner)), S_OK);
        IUnknown* identity = nullptr;
        // This query goes from the inner table through outer_ to Outer::QueryInterface, which is
        // why the outer identity comes back.
        ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity, outerIdentity);
        // The outer object's own interface is reached from the inner one too.
        void* persist = nullptr;
        EXPECT_EQ(inner->QueryInterface(IID_IPersist, &persist), S_OK);
        static_cast<IUnknown*>(persist)->Release();
        // These references all count on the outer object, so one left over would keep it alive and
        // the final lock count above 0.
        identity->Release();
        inner->Release();
    }
    outerIdentity->Release();
    // Asking for anything but IUnknown while aggregating is refused.
    void* refused = nullptr;
    EXPECT_EQ(CommonInterface::Create(outer.Get(), IID_IDispatch, &refused), CLASS_E_NOAGGREGATION);
    outer.Reset();
    EXPECT_EQ(CPiloCommonUIApp::Instance().Locks(), 0);
}

TEST(CommonInterface, LateBindingSeesTheCommonInterfaceDescription) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(CommonInterface::Create(nullptr, IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf()), S_OK);
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // Lookup ignores case. Quit and Inquire can be called through the table but are not in
    // ICommonInterface's description, so their names are unknown here.
    const struct {
        const char16_t* name;
        HRESULT result;
        DISPID id;
    } cases[] = {
        {u"GetHwnd", S_OK, 0x12D}, {u"gethwnd", S_OK, 0x12D}, {u"GetVersion", S_OK, 0x65},
        {u"Command", S_OK, 0xCB},  {u"Quit", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
        {u"Inquire", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
    };
    for (const auto& c : cases) {
        std::u16string name = c.name;
        // The call takes pointers to writable text, hence the copy of the constant name.
        LPOLESTR names[] = {name.data()};
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), c.result);
        EXPECT_EQ(id, c.id);
    }
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{};
    // Member 0x12D is GetHwnd. It is called without arguments, and the value it writes through its
    // pointer comes back as the result variant.
    ASSERT_EQ(dispatch->Invoke(0x12D, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);
}

}  // namespace
}  // namespace mv::commonui
