/*
 * Checks ClassFactory with EchoBuffer, a small COM object that counts its constructions and
 * destructions and holds a ServerLock while it lives. The fixture's CountingModule is the current
 * module, so its lock count follows the objects the factory makes. The tests call the factory
 * directly for refusals, interface queries and locks, and the last one goes through COM activation
 * and IDispatch.
 */
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/class_factory.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/error_info.h"

namespace mv::atl {
namespace {

// Global because the factory makes objects with new T() and cannot hand them a counter.
std::atomic<int> constructed{0};
std::atomic<int> destroyed{0};

// A source and sink in one object that keeps the server up while it lives.
class EchoBuffer final
    : public DispatchObject<DispatchImpl<ITranslationSource>, DispatchImpl<ITranslationSink>, ISupportErrorInfo> {
public:
    EchoBuffer() { ++constructed; }

    HRESULT ReadCharacters(BSTR* data) override {
        if (!data) return E_POINTER;
        *data = Bstr(text_).Detach();
        // Reading takes the text away, so a second read with no write between gives an empty
        // string.
        text_.clear();
        return S_OK;
    }
    HRESULT WriteCharacters(BSTR data) override {
        // Appends, so separate writes add up to one text; the activation test relies on this.
        text_ += BstrView(data);
        return S_OK;
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_ITranslationSource ? S_OK : S_FALSE;
    }

private:
    // Private, so outside code cannot delete the object or put one on the stack; it ends through
    // its reference count.
    ~EchoBuffer() override { ++destroyed; }

    // Members go after the destructor body has run, so destroyed is already raised when this lock
    // is given back.
    ServerLock server_lock_;
    std::u16string text_;
};

class CountingModule : public ServerModule {
public:
    int last_unlocks = 0;

protected:
    void OnLastUnlock() override { ++last_unlocks; }
};

class ClassFactoryTest : public ::testing::Test {
protected:
    // The counters are shared by the whole program and would otherwise carry over from an earlier
    // test.
    void SetUp() override {
        constructed = 0;
        destroyed = 0;
        factory_ = ClassFactory<EchoBuffer>::Create();
    }

    // Declared before factory_, so the module is current before the factory exists and is
    // destroyed after it.
    CountingModule module_;
    ComPtr<IClassFactory> factory_;
};

TEST_F(ClassFactoryTest, RefusesAggregationWithoutMakingAnObject) {
    auto outer = factory_.Get();  // any object will do as the would-be outer one
    // Starts as a non-null value, so the null check below proves that the factory cleared it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory_->CreateInstance(outer, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(0, constructed.load());
    EXPECT_EQ(E_POINTER, factory_->CreateInstance(nullptr, IID_IUnknown, nullptr));
}

TEST_F(ClassFactoryTest, MadeObjectAnswersItsInterfacesAndDiesOnceAtTheLastRelease) {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, factory_->CreateInstance(nullptr, IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf()));
    // The lock is the object's own; the factory that already exists holds none.
    EXPECT_EQ(1, module_.LockCount());

    struct Case {
        const IID* iid;
        HRESULT expected;
    };
    // The two refused interfaces are missing from EchoBuffer's base list; IClassFactory belongs to
    // the factory, not to what it makes.
    const Case cases[] = {
        {&IID_ITranslationSource, S_OK},       {&IID_ITranslationSink, S_OK},
        {&IID_IDispatch, S_OK},                {&IID_ISupportErrorInfo, S_OK},
        {&IID_ITranslationEngine3, E_NOINTERFACE}, {&IID_IClassFactory, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(c.expected, unknown->QueryInterface(*c.iid, answer.ReleaseAndGetVoidAddressOf()))
            << FormatGuid(*c.iid);
        // A refused query must leave the pointer null, not merely return an error.
        EXPECT_EQ(c.expected == S_OK, answer != nullptr);
        if (answer) {
            EXPECT_TRUE(IsSameObject(answer.Get(), unknown.Get()));
        }
    }

    // IUnknown and IDispatch come from the first interface.
    ComPtr<ITranslationSource> source;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_ITranslationSource, source.ReleaseAndGetVoidAddressOf()));
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf()));
    // Compared as plain pointers: the object has an IUnknown in each of its interface bases, and
    // COM identity needs the same one every time.
    EXPECT_EQ(static_cast<IUnknown*>(source.Get()), unknown.Get());
    EXPECT_EQ(static_cast<IDispatch*>(source.Get()), dispatch.Get());

    source.Reset();
    dispatch.Reset();
    // unknown still holds a reference, so giving back the other two must not end the object.
    EXPECT_EQ(0, destroyed.load());
    unknown.Reset();
    EXPECT_EQ(1, destroyed.load());
    EXPECT_EQ(0, module_.LockCount());
    EXPECT_EQ(1, module_.last_unlocks);
}

// The object is made before it is asked for the interface. When the query fails, the factory's
// ComPtr drops the only reference, so one construction is matched by one destruction and the lock
// is returned.
TEST_F(ClassFactoryTest, AnUnansweredInterfaceLeavesNothingBehind) {
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, factory_->CreateInstance(nullptr, IID_ITranslationEngine, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(1, constructed.load());
    EXPECT_EQ(1, destroyed.load());
    EXPECT_EQ(0, module_.LockCount());
}

TEST_F(ClassFactoryTest, LockServerHoldsTheModule) {
    ASSERT_EQ(S_OK, factory_->LockServer(TRUE));
    ASSERT_EQ(S_OK, factory_->LockServer(TRUE));
    EXPECT_EQ(2, module_.LockCount());
    ASSERT_EQ(S_OK, factory_->LockServer(FALSE));
    // Two locks less one leave 1, so the hook must not have run yet.
    EXPECT_EQ(0, module_.last_unlocks);
    ASSERT_EQ(S_OK, factory_->LockServer(FALSE));
    EXPECT_EQ(0, module_.LockCount());
    EXPECT_EQ(1, module_.last_unlocks);
}

// A plain TEST without the fixture, so no module is current and there is nothing to lock.
TEST(ClassFactoryWithoutModuleTest, LockServerIsUnexpected) {
    auto factory = ClassFactory<EchoBuffer>::Create();
    EXPECT_EQ(E_UNEXPECTED, factory->LockServer(TRUE));
}

// Through the COM runtime: the registered class object serves activation,
// and a dispatch call reaches the same method as the vtable.
TEST_F(ClassFactoryTest, RegisteredClassObjectServesActivation) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const CLSID clsid = MakeGuid("9B15E5EF-FDC6-412B-848A-BD1A86034AA6");
    DWORD cookie = 0;
    // Registered from this same process, so the activation below comes back to factory_.
    ASSERT_EQ(S_OK, CoRegisterClassObject(clsid, factory_.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie));

    ComPtr<ITranslationSink> sink;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_ITranslationSink,
                                     sink.ReleaseAndGetVoidAddressOf()));
    ASSERT_EQ(S_OK, sink->WriteCharacters(Bstr(u"vtable ").Get()));

    ComPtr<ITranslationSink> dispatch_sink;  // IDispatch of the sink interface itself
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_ITranslationSink, dispatch_sink.ReleaseAndGetVoidAddressOf()));
    // Written in lower case on purpose: the name lookup must ignore case. The cast is there
    // because GetIDsOfNames takes a non-const pointer.
    LPOLESTR name = const_cast<LPOLESTR>(u"writecharacters");
    DISPID id = 0;
    ASSERT_EQ(S_OK, dispatch_sink->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
    Variant number(LONG{42});  // converted to the declared BSTR
    // One positional argument and no named ones.
    DISPPARAMS params{&number, nullptr, 1, 0};
    ASSERT_EQ(S_OK, dispatch_sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr));

    ComPtr<ITranslationSource> source;
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_ITranslationSource, source.ReleaseAndGetVoidAddressOf()));
    Bstr text;
    ASSERT_EQ(S_OK, source->ReadCharacters(text.ReleaseAndGetAddressOf()));
    // "vtable " came from the direct call and "42" from Invoke, where the LONG was converted to
    // text; both reached the same object.
    EXPECT_EQ(u"vtable 42", text.View());

    // All three pointers refer to one object, so each must let go before the destruction is
    // checked.
    source.Reset();
    sink.Reset();
    dispatch_sink.Reset();
    EXPECT_EQ(1, destroyed.load());
    // Revoked while COM is still initialized on this thread.
    EXPECT_EQ(S_OK, CoRevokeClassObject(cookie));
    CoUninitialize();
}

}  // namespace
}  // namespace mv::atl
