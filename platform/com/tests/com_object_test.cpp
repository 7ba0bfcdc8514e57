/*
 * Checks the three pieces COM objects here are built from: the table that answers QueryInterface,
 * the reference count, and the smart pointer that holds references. A hand-written class with
 * several interfaces exercises the table, while the shared Tracked helper serves the counting
 * tests. Destruction is observed through an int owned by the test, which the object's destructor
 * increments, so that int has to outlive the object.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "platform/com/tests/com_test_support.h"

namespace {

struct IFirst : IUnknown {
    virtual HRESULT First() = 0;
};
// This interface and IThird each bring their own IDispatch base, so an object implementing both
// holds two IDispatch subobjects at different addresses, and a plain cast to IDispatch would be
// ambiguous.
struct ISecond : IDispatch {
    virtual HRESULT Second() = 0;
};
struct IThird : IDispatch {
    virtual HRESULT Third() = 0;
};
// Left out of the table in Multi, which makes it the interface to ask for when a query has to
// fail.
struct IAbsent : IUnknown {};

}  // namespace

// The IDs are declared at global scope, so the unnamed namespace is closed before them and
// reopened after. The table and the tests look them up by type through mv::IidOf.
MV_INTERFACE_ID(IFirst, "E7E1D5A0-1111-4C1B-9D41-000000000001")
MV_INTERFACE_ID(ISecond, "E7E1D5A0-1111-4C1B-9D41-000000000002")
MV_INTERFACE_ID(IThird, "E7E1D5A0-1111-4C1B-9D41-000000000003")
MV_INTERFACE_ID(IAbsent, "E7E1D5A0-1111-4C1B-9D41-000000000004")

namespace {

// Two dual interfaces share IDispatch; the table says which one answers it.
class Multi final : public IFirst, public ISecond, public IThird, public ISupportErrorInfo {
public:
    explicit Multi(int* destroyed) : destroyed_(destroyed) {}

    // Order matters: IFirst comes first and therefore answers IID_IUnknown. Every face shares this
    // one override, so each returns the same IUnknown pointer, as COM identity demands.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        return mv::QueryInterfaceTable<IFirst, ISecond, mv::Via<IDispatch, IThird>, IThird, ISupportErrorInfo>(
            this, riid, out);
    }
    ULONG AddRef() override { return refs_.Increment(); }
    // The count is kept in a local because the object, refs_ included, no longer exists after the
    // delete.
    ULONG Release() override {
        const ULONG left = refs_.Decrement();
        if (left == 0) delete this;
        return left;
    }
    HRESULT First() override { return S_OK; }
    HRESULT Second() override { return S_OK; }
    HRESULT Third() override { return S_OK; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == mv::IidOf<IFirst>() ? S_OK : S_FALSE; }

private:
    // Being private, it leaves Release as the way to destroy an object; a Multi on the stack or a
    // delete from a test does not compile.
    ~Multi() { ++*destroyed_; }
    mv::RefCount refs_;
    int* destroyed_;
};

TEST(QueryInterfaceTable, AnswersDeclaredInterfacesWithOneIdentity) {
    int destroyed = 0;
    auto* raw = new Multi(&destroyed);
    mv::ComPtr<IFirst> first(raw);

    mv::ComPtr<IUnknown> identity;
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddressOf()), S_OK);
    // IUnknown is the first entry's.
    EXPECT_EQ(static_cast<void*>(identity.Get()), static_cast<void*>(static_cast<IFirst*>(raw)));

    auto second = first.As<ISecond>();
    auto third = first.As<IThird>();
    auto dispatch = first.As<IDispatch>();
    ASSERT_TRUE(second && third && dispatch);
    EXPECT_EQ(static_cast<void*>(second.Get()), static_cast<void*>(static_cast<ISecond*>(raw)));
    // The Via entry routes IDispatch through IThird, not the earlier ISecond.
    EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(static_cast<IThird*>(raw)));
    // Asking each face for IUnknown must lead back to the same pointer, although the faces
    // themselves lie at different addresses.
    for (IUnknown* face : std::initializer_list<IUnknown*>{second.Get(), third.Get(), dispatch.Get()}) {
        mv::ComPtr<IUnknown> again;
        ASSERT_EQ(face->QueryInterface(IID_IUnknown, again.ReleaseAndGetVoidAddressOf()), S_OK);
        EXPECT_EQ(again, identity);
    }

    // Starting from a non-null value shows that the failed query itself writes null to the output.
    void* absent = reinterpret_cast<void*>(1);
    EXPECT_EQ(first->QueryInterface(mv::IidOf<IAbsent>(), &absent), E_NOINTERFACE);
    EXPECT_EQ(absent, nullptr);
    EXPECT_EQ(first->QueryInterface(mv::IidOf<IAbsent>(), nullptr), E_POINTER);

    first.Reset();
    second.Reset();
    third.Reset();
    // The identity and dispatch pointers still hold a reference each, so the object has to survive
    // the three resets above.
    EXPECT_EQ(destroyed, 0);
    identity.Reset();
    dispatch.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, LastReleaseFromManyThreadsDestroysOnce) {
    int destroyed = 0;
    auto object = mv::MakeComObject<mv::testing::Tracked>(&destroyed);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each thread owns its copy of the pointer through the capture and gives it up when it
        // ends. The loop adds and drops one reference per turn, 8000 pairs over all threads; one
        // lost update would leave the count below different from 1.
        threads.emplace_back([copy = object]() mutable {
            for (int i = 0; i < 1000; ++i) {
                mv::ComPtr<mv::testing::Tracked> extra = copy;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(mv::testing::RefCountOf(object.Get()), 1u);
    object.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(ComPtr, OwnsExactlyOneReference) {
    int destroyed = 0;
    mv::testing::Tracked* raw = nullptr;
    {
        auto a = mv::MakeComObject<mv::testing::Tracked>(&destroyed);
        raw = a.Get();
        mv::ComPtr<IDispatch> b = a;  // converting copy
        // The move hands over b's reference without touching the count, so a and c make the 2
        // checked below.
        mv::ComPtr<IDispatch> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(mv::testing::RefCountOf(raw), 2u);
        IDispatch* out = nullptr;
        // CopyTo adds a reference for the raw pointer, giving 3. Attach then takes over that
        // reference without adding another, so the count stays at 3.
        c.CopyTo(&out);
        EXPECT_EQ(mv::testing::RefCountOf(raw), 3u);
        mv::ComPtr<IDispatch> d;
        d.Attach(out);
        EXPECT_EQ(mv::testing::RefCountOf(raw), 3u);
        // Detach returns the pointer without releasing it, so the explicit Release is what brings
        // the count from 3 back to 2.
        d.Detach()->Release();
        const auto& same = c;
        c = same;  // self-assignment keeps the reference
        EXPECT_EQ(mv::testing::RefCountOf(raw), 2u);
    }
    // The raw pointer dangles from here on; only the counter may be read.
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
