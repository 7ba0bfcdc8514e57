// Calls through real proxies and stubs over a connected socket pair: the two
// ends run in one test process, but every value crosses as bytes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interfaces/echo.h"
#include "interfaces/echo_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/error_info.h"
#include "platform/com/remote/connection.h"
#include "platform/com/remote/endpoint.h"
#include "platform/com/running_objects.h"
#include "platform/com/safearray.h"
#include "platform/win32/messages.h"
#include "platform/win32/sync.h"
#include "platform/win32/threads.h"

// Tests remote calls from marshalling up to the running-object table. The RemoteCalls fixture
// starts a Connection on each end of a socket pair and carries an Echo from the server end to the
// client end, so calls on echo_ travel as messages and come back as answers. liveObjects and
// ExportCount show whether references were given back; that can happen after a call has returned,
// so the tests poll with Eventually. Further tests send raw frames to a connection, and the
// running-object tests start this same program again as a child that takes orders through pipes.
extern char** environ;

namespace {

using namespace mv;
using mv::com::Connection;
namespace wire = mv::com::wire;

// Echo objects made and not yet destroyed in this process; a child process has a count of its own.
std::atomic<int> liveObjects{0};

class Sink final : public atl::DispatchObject<atl::DispatchImpl<IEchoSink>> {
public:
    // The number is written as one character, which is a digit only for 0 to 9: text "n" with
    // number 2 appends "n#2".
    HRESULT Note(BSTR text, LONG number) override {
        notes += std::u16string(BstrView(text)) + u"#" + std::u16string(1, char16_t(u'0' + number));
        return S_OK;
    }
    std::u16string notes;
};

// The object served to the other end. Its constructor and destructor move liveObjects, so a test
// can tell when the last reference, local or remote, has gone.
class Echo final : public atl::DispatchObject<atl::DispatchImpl<IEcho>, IEchoNative> {
public:
    Echo() { ++liveObjects; }
    ~Echo() override { --liveObjects; }

    HRESULT Nothing() override { return S_OK; }
    // Answers null for null, so a null text stays distinct from an empty one, and copies by length
    // rather than up to a terminator.
    HRESULT Text(BSTR text, BSTR* copy) override {
        *copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        return S_OK;
    }
    // Adds every argument into one sum, so a value damaged on the way shows in the result. The
    // boolean adds 1000 only when it equals VARIANT_TRUE, which is -1; one that arrived as 1 would
    // add nothing.
    HRESULT Numbers(SHORT s, LONG l, ULONG u, FLOAT f, DOUBLE d, VARIANT_BOOL b, DOUBLE* sum) override {
        *sum = s + l + static_cast<double>(u) + f + d + (b == VARIANT_TRUE ? 1000 : 0);
        return S_OK;
    }
    HRESULT Value(VARIANT value, VARIANT* copy) override { return VariantCopy(copy, &value); }
    // Both parameters go in and out, so the old contents are freed before new ones are stored. The
    // reversed copy is taken first because it reads from the string about to be freed.
    HRESULT Swap(BSTR* text, VARIANT* value) override {
        std::u16string reversed(BstrView(*text).rbegin(), BstrView(*text).rend());
        SysFreeString(*text);
        *text = SysAllocString(reversed.c_str());
        VariantClear(value);
        value->vt = VT_I4;
        value->lVal = 42;
        return S_OK;
    }
    HRESULT Fail(LONG failure, BSTR description) override {
        return ReportError(failure, IidOf<IEcho>(), u"Echo", BstrView(description));
    }
    // Calls Note with 0, 1 and so on up to times - 1, stops at the first failure and returns that
    // result. A null sink is refused before anything is called on it.
    HRESULT Call(IDispatch* sink, BSTR text, LONG times) override {
        ComPtr<IEchoSink> typed;
        if (!sink) return E_INVALIDARG;
        HRESULT hr = sink->QueryInterface(typed.ReleaseAndGetAddressOf());
        for (LONG i = 0; SUCCEEDED(hr) && i < times; ++i) hr = typed->Note(text, i);
        return hr;
    }
    HRESULT Keep(IUnknown* object) override {
        kept_ = object;
        return S_OK;
    }
    // The caller gets a reference of its own, or null with S_OK when nothing is kept.
    HRESULT Kept(IUnknown** object) override {
        *object = kept_.Get();
        if (*object) (*object)->AddRef();
        return S_OK;
    }
    // The local pointer lets go on return, so the reference handed out by QueryInterface is what
    // keeps the child alive.
    HRESULT Child(IDispatch** child) override {
        auto made = MakeComObject<Echo>();
        return made->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(child));
    }
    HRESULT Length(BSTR text, LONG* length) override {
        *length = static_cast<LONG>(SysStringLen(text));
        return S_OK;
    }
    // Either pointer may be null, which lets a test see whether an omitted out parameter is still
    // omitted on this side.
    HRESULT Optional(LONG* first, BSTR* second) override {
        if (first) *first = 7;
        if (second) *second = SysAllocString(u"second");
        return S_OK;
    }
    HRESULT Count(LONG* count) override {
        *count = liveObjects.load();
        return S_OK;
    }

private:
    ComPtr<IUnknown> kept_;
};

// Goes through IEcho to settle which base supplies the IUnknown. The pointer is borrowed: when a
// temporary ComPtr is passed in, it holds only until the end of the calling expression.
IUnknown* AsEcho(const ComPtr<Echo>& echo) { return static_cast<IEcho*>(echo.Get()); }

// Hands an object of one end to the other, as a call's answer would.
template <class T>
ComPtr<T> Carry(Connection& from, Connection& to, IUnknown* object) {
    wire::Writer writer;
    from.WriteInterface(writer, object, IidOf<T>());
    wire::Reader reader(writer.Bytes().data(), writer.Bytes().size());
    ComPtr<T> proxy;
    // Attach takes over the reference that ReadInterface returns without adding another. The cast
    // through void* is valid because the pointer was asked for under T's own interface id.
    proxy.Attach(static_cast<T*>(static_cast<void*>(to.ReadInterface(reader, IidOf<T>()))));
    return proxy;
}

// Checks every 10 ms for about 5 seconds, then once more after the last sleep. A condition that is
// already true costs no waiting.
template <class Predicate>
bool Eventually(Predicate predicate) {
    for (int i = 0; i < 500; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

class RemoteCalls : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        serverEnd_ = Connection::Start(pair[0]);
        clientEnd_ = Connection::Start(pair[1]);
        // The temporary pointer to the new Echo goes at the end of this statement; from then on
        // the server end's export keeps the object alive.
        echo_ = Carry<IEcho>(*serverEnd_, *clientEnd_, AsEcho(MakeComObject<Echo>()));
        ASSERT_TRUE(echo_);
    }
    void TearDown() override {
        // The proxy is released while both ends are still connected. The wait for zero objects
        // keeps a late destruction from upsetting the counts of the next test.
        echo_ = nullptr;
        clientEnd_->Close();
        serverEnd_->Close();
        EXPECT_TRUE(Eventually([] { return liveObjects.load() == 0; }));
        CoUninitialize();
    }

    std::shared_ptr<Connection> serverEnd_;
    std::shared_ptr<Connection> clientEnd_;
    ComPtr<IEcho> echo_;
};

TEST_F(RemoteCalls, TextsCrossWholeWithNullKeptApartFromEmpty) {
    EXPECT_EQ(echo_->Nothing(), S_OK);
    // Covers text outside ASCII, the empty text and a long one: 300000 characters make 600000
    // bytes of UTF-16.
    for (std::u16string text : {std::u16string(u"日本語 text"), std::u16string(), std::u16string(300000, u'x')}) {
        Bstr in(text);
        BSTR out = nullptr;
        ASSERT_EQ(echo_->Text(in.Get(), &out), S_OK);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(BstrView(out), text);
        SysFreeString(out);
    }
    // Starts as a junk pointer, so the null checked below must have been written by the call.
    BSTR out = reinterpret_cast<BSTR>(0x1);
    ASSERT_EQ(echo_->Text(nullptr, &out), S_OK);
    EXPECT_EQ(out, nullptr);
}

TEST_F(RemoteCalls, NumbersAndInOutParameters) {
    double sum = 0;
    // 4000000000 does not fit a signed 32-bit integer and -2 needs its sign kept, so a wrong width
    // or signedness would change the sum.
    ASSERT_EQ(echo_->Numbers(-2, 100000, 4000000000u, 0.5f, 0.25, VARIANT_TRUE, &sum), S_OK);
    EXPECT_DOUBLE_EQ(sum, -2 + 100000 + 4000000000.0 + 0.5 + 0.25 + 1000);

    Bstr text(u"abc");
    // Detach gives up ownership, because Swap replaces the string; the test then frees the one it
    // gets back.
    BSTR swapped = text.Detach();
    Variant value(u"old");
    ASSERT_EQ(echo_->Swap(&swapped, &value), S_OK);
    EXPECT_EQ(BstrView(swapped), u"cba");
    SysFreeString(swapped);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 42);

    // Out pointers the caller leaves out stay out on the other side too.
    LONG first = 0;
    ASSERT_EQ(echo_->Optional(&first, nullptr), S_OK);
    EXPECT_EQ(first, 7);
}

TEST_F(RemoteCalls, VariantsOfEveryCarriedTypeComeBackEqual) {
    std::vector<Variant> values;
    values.emplace_back();  // VT_EMPTY
    Variant null;
    null.vt = VT_NULL;
    values.push_back(null);
    values.emplace_back(LONG(-7));
    values.emplace_back(true);
    values.emplace_back(2.5);
    values.emplace_back(u"text");
    Variant small;
    small.vt = VT_UI1;
    small.bVal = 200;
    values.push_back(small);
    Variant wide;
    wide.vt = VT_I8;
    // Needs more than 32 bits, so a value cut to a LONG on the way would not compare equal.
    wide.llVal = -(1LL << 40);
    values.push_back(wide);
    Variant error;
    error.vt = VT_ERROR;
    error.scode = E_FAIL;
    values.push_back(error);
    Variant numbers;
    numbers.vt = VT_ARRAY | VT_UI4;
    numbers.parray = SafeArrayCreateVector(VT_UI4, 0, 3);
    for (LONG i = 0; i < 3; ++i) {
        ULONG n = 10 + i;
        SafeArrayPutElement(numbers.parray, &i, &n);
    }
    values.push_back(numbers);
    Variant texts;
    texts.vt = VT_ARRAY | VT_BSTR;
    // The lower bound is 1 here and 0 for the numbers above, so the bound itself must cross along
    // with the elements.
    texts.parray = SafeArrayCreateVector(VT_BSTR, 1, 2);
    for (LONG i = 1; i <= 2; ++i) {
        Bstr t(i == 1 ? u"one" : u"two");
        // SafeArrayPutElement stores its own copy of the string, so t may go at the end of each
        // turn.
        SafeArrayPutElement(texts.parray, &i, t.Get());
    }
    values.push_back(texts);

    for (const Variant& value : values) {
        Variant copy;
        ASSERT_EQ(echo_->Value(value, &copy), S_OK) << value.vt;
        ASSERT_EQ(copy.vt, value.vt);
        if (value.vt & VT_ARRAY) {
            ASSERT_EQ(copy.parray->rgsabound[0].cElements, value.parray->rgsabound[0].cElements);
            EXPECT_EQ(copy.parray->rgsabound[0].lLbound, value.parray->rgsabound[0].lLbound);
            // Picks the second element of either array: index 1 for the numbers, which holds 11,
            // and index 2 for the texts, which holds "two".
            LONG index = value.parray->rgsabound[0].lLbound + 1;
            Variant a, b;
            a.vt = b.vt = value.vt & ~VT_ARRAY;
            // The address of llVal is also that of bstrVal and ulVal, since they share a union, so
            // the element lands in the member compared below whatever its type.
            SafeArrayGetElement(value.parray, &index, &a.llVal);
            SafeArrayGetElement(copy.parray, &index, &b.llVal);
            if (a.vt == VT_BSTR) {
                EXPECT_EQ(BstrView(a.bstrVal), BstrView(b.bstrVal));
            } else {
                EXPECT_EQ(a.ulVal, b.ulVal);
            }
        } else if (value.vt == VT_BSTR) {
            EXPECT_EQ(BstrView(copy.bstrVal), BstrView(value.bstrVal));
        } else {
            // Compares all eight bytes of the value, whichever member is in use, so the narrower
            // types are covered too.
            EXPECT_EQ(copy.llVal, value.llVal);
        }
    }

    // A value that cannot cross never leaves: nothing is sent.
    LONG target = 3;
    Variant reference;
    reference.vt = VT_BYREF | VT_I4;
    reference.plVal = &target;
    Variant copy;
    EXPECT_EQ(echo_->Value(reference, &copy), DISP_E_BADVARTYPE);
    reference.vt = VT_EMPTY;
}

TEST_F(RemoteCalls, FailuresCarryTheirErrorInfo) {
    Bstr description(u"it went wrong");
    EXPECT_EQ(echo_->Fail(E_ACCESSDENIED, description.Get()), E_ACCESSDENIED);
    ComPtr<IErrorInfo> error;
    // The description was set by Echo on the serving side, so it must have come back with the
    // answer to be found on the calling thread.
    ASSERT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_OK);
    BSTR text = nullptr;
    error->GetDescription(&text);
    EXPECT_EQ(BstrView(text), u"it went wrong");
    SysFreeString(text);
    // A later success leaves no stale error behind.
    EXPECT_EQ(echo_->Nothing(), S_OK);
    EXPECT_EQ(GetErrorInfo(0, error.ReleaseAndGetAddressOf()), S_FALSE);
}

TEST_F(RemoteCalls, CallbacksReachTheCallersSinkAndItsReferencesReturn) {
    auto sink = MakeComObject<Sink>();
    Bstr text(u"n");
    // Calls run in both directions here: the peer calls Note on the sink while this thread is
    // still waiting for the answer to Call.
    ASSERT_EQ(echo_->Call(static_cast<IDispatch*>(static_cast<atl::DispatchImpl<IEchoSink>*>(sink.Get())), text.Get(), 3),
              S_OK);
    EXPECT_EQ(sink->notes, u"n#0n#1n#2");
    // Passing the sink made the client end export it; the count falls to zero once the peer has
    // given its references back.
    EXPECT_TRUE(Eventually([&] { return clientEnd_->ExportCount() == 0; }));
}

// A sink of a single-threaded apartment: records the thread of every call and of its end.
struct ApartmentRecord {
    // Guards threads and notes, which Note changes together.
    std::mutex mutex;
    std::vector<DWORD> threads;
    std::u16string notes;
    // Stays zero until the sink is destroyed, so a non-zero value tells both that it has ended and
    // on which thread. The record outlives the sink, which makes it readable afterwards.
    std::atomic<DWORD> endedOn{0};
};

class ApartmentSink final : public atl::DispatchObject<atl::DispatchImpl<IEchoSink>> {
public:
    explicit ApartmentSink(ApartmentRecord& record) : record_(record) {}
    ~ApartmentSink() override { record_.endedOn = GetCurrentThreadId(); }
    HRESULT Note(BSTR text, LONG number) override {
        std::lock_guard lock(record_.mutex);
        record_.threads.push_back(GetCurrentThreadId());
        record_.notes += std::u16string(BstrView(text)) + u"#" + std::u16string(1, char16_t(u'0' + number));
        return S_OK;
    }

private:
    ApartmentRecord& record_;
};

TEST_F(RemoteCalls, CallsIntoASingleThreadedApartmentRunOnItsThread) {
    ApartmentRecord record;
    std::atomic<DWORD> apartment{0};
    ComPtr<IEchoSink> heldByPeer;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread client([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        apartment = GetCurrentThreadId();
        {
            auto sink = MakeComObject<ApartmentSink>(record);
            auto* asDispatch = static_cast<IDispatch*>(static_cast<atl::DispatchImpl<IEchoSink>*>(sink.Get()));
            // Called back while the apartment waits for its own call.
            Bstr text(u"n");
            EXPECT_EQ(echo_->Call(asDispatch, text.Get(), 2), S_OK);
            // Leaves the server end with a proxy to the sink. Once this block closes, the local
            // reference is gone and the peer's is what keeps the sink alive.
            heldByPeer = Carry<IEchoSink>(*clientEnd_, *serverEnd_, asDispatch);
        }
        // Set only after apartment and heldByPeer have been written, so the main thread may read
        // both as soon as its wait ends.
        SetEvent(ready);
        // Called from the peer while the apartment takes its messages.
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        CoUninitialize();
    });
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    CloseHandle(ready);
    Bstr text(u"m");
    EXPECT_EQ(heldByPeer->Note(text.Get(), 5), S_OK);
    heldByPeer = nullptr;
    // The peer's last reference goes in the apartment too.
    EXPECT_TRUE(Eventually([&] { return record.endedOn.load() != 0; }));
    // Posted only after the wait for endedOn, because the sink's last release needs the message
    // loop still running to reach its own thread.
    PostThreadMessageW(apartment, WM_QUIT, 0, 0);
    client.join();
    EXPECT_EQ(record.notes, u"n#0n#1m#5");
    // Three calls are recorded, two made through Call and one through heldByPeer, and each must
    // name the apartment's thread.
    EXPECT_EQ(record.threads, std::vector<DWORD>(3, apartment.load()));
    EXPECT_EQ(record.endedOn.load(), apartment.load());
}

class EchoFactory final : public ComObject<IClassFactory> {
public:
    // Clears the out pointer before a later failure can return. The new Echo's first reference is
    // a temporary, so the object survives only if QueryInterface hands one to the caller.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return MakeComObject<Echo>()->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// An ending server's last release, served in its apartment, suspends the
// class objects; an activation found before and made there after it is
// refused (the client then starts a fresh server) instead of answered with
// an object that ends with this server.
TEST_F(RemoteCalls, AnActivationMadeAfterTheLastReleaseSuspendedTheClassIsRefused) {
    static constexpr CLSID kEchoClass = {0x5d1f0b2e, 0x8c3a, 0x4e51, {0x9a, 0x61, 0x2f, 0x0c, 0x47, 0xd3, 0x81, 0x6b}};
    std::atomic<DWORD> apartment{0};
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread server([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        DWORD cookie = 0;
        EXPECT_EQ(CoRegisterClassObject(kEchoClass, static_cast<IClassFactory*>(MakeComObject<EchoFactory>().Get()),
                                        CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        apartment = GetCurrentThreadId();
        SetEvent(ready);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Messages other than WM_APP are dispatched as usual, and that is how the waiting
            // activation gets served once the class objects are suspended.
            if (message.message != WM_APP) {
                DispatchMessageW(&message);
                continue;
            }
            // The last release: the activation's making waits in the queue behind it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            MSG queued;
            // PM_NOREMOVE only looks at the queue, so the activation stays there and is dispatched
            // after the suspension below. The 30-second limit keeps the thread from hanging if no
            // message comes.
            while (!PeekMessageW(&queued, nullptr, 0, 0, PM_NOREMOVE) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            CoSuspendClassObjects();
        }
        // Suspension applies to the whole process, so it is lifted before the thread ends; left in
        // place it would affect class objects registered by later tests.
        CoResumeClassObjects();
        CoRevokeClassObject(cookie);
        CoUninitialize();
    });
    ASSERT_EQ(WaitForSingleObject(ready, 30000), WAIT_OBJECT_0);
    CloseHandle(ready);
    // Posted before the activation starts, so the apartment takes this message first and the
    // activation queues up behind it.
    PostThreadMessageW(apartment, WM_APP, 0, 0);
    ComPtr<IEcho> made;
    EXPECT_EQ(clientEnd_->CreateInstance(kEchoClass, IidOf<IEcho>(), made.ReleaseAndGetVoidAddressOf()),
              CO_E_SERVER_STOPPING);
    EXPECT_FALSE(made);
    made = nullptr;
    PostThreadMessageW(apartment, WM_QUIT, 0, 0);
    server.join();
}

TEST_F(RemoteCalls, ObjectsKeepTheirIdentityBothWays) {
    auto sink = MakeComObject<Sink>();
    // The exact pointer handed to Keep, saved so that what Kept returns can be compared with it.
    IUnknown* identity = static_cast<IUnknown*>(static_cast<atl::DispatchImpl<IEchoSink>*>(sink.Get()));
    ASSERT_EQ(echo_->Keep(identity), S_OK);
    ComPtr<IUnknown> back;
    ASSERT_EQ(echo_->Kept(back.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(back.Get(), identity);  // our own object comes home unwrapped
    // Keeping null makes Echo drop its reference to the sink, which is what lets the client end's
    // export count return to zero.
    ASSERT_EQ(echo_->Keep(nullptr), S_OK);
    EXPECT_TRUE(Eventually([&] { return clientEnd_->ExportCount() == 0; }));

    ComPtr<IDispatch> child;
    ASSERT_EQ(echo_->Child(child.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEcho> typed;
    ASSERT_EQ(child->QueryInterface(typed.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEchoNative> native;
    ASSERT_EQ(typed->QueryInterface(native.ReleaseAndGetAddressOf()), S_OK);
    LONG count = 0;
    ASSERT_EQ(native->Count(&count), S_OK);
    // The fixture's own Echo and the child.
    EXPECT_EQ(count, 2);
    ComPtr<IUnknown> a, b;
    child->QueryInterface(IID_IUnknown, a.ReleaseAndGetVoidAddressOf());
    native->QueryInterface(IID_IUnknown, b.ReleaseAndGetVoidAddressOf());
    // COM identity: asking one object for IUnknown through different interfaces must give the same
    // pointer, and that has to hold for its proxies as well.
    EXPECT_EQ(a.Get(), b.Get());
    // Late binding through the proxy reaches the same member.
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(u"Length");
    ASSERT_EQ(typed->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    Variant arg(u"four");
    // One positional argument and no named ones. The length that the method returns through its
    // out parameter arrives in result, 4 for "four".
    DISPPARAMS params{&arg, nullptr, 1, 0};
    Variant result;
    ASSERT_EQ(typed->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(result.lVal, 4);
    // Each of these pointers can hold the child by itself, so all must go before the count can
    // fall back to the fixture's one object.
    child = nullptr;
    typed = nullptr;
    native = nullptr;
    a = nullptr;
    b = nullptr;
    EXPECT_TRUE(Eventually([] { return liveObjects.load() == 1; }));
    EXPECT_TRUE(Eventually([&] { return serverEnd_->ExportCount() == 1; }));
}

TEST_F(RemoteCalls, ALostPeerFailsCallsAndReleasesWhatItHeld) {
    // Closing the server end drops its exports, so Echo is destroyed although the client still
    // holds a proxy to it.
    serverEnd_->Close();
    EXPECT_TRUE(Eventually([] { return liveObjects.load() == 0; }));
    EXPECT_EQ(echo_->Nothing(), RPC_E_DISCONNECTED);
    BSTR out = nullptr;
    EXPECT_EQ(echo_->Text(nullptr, &out), RPC_E_DISCONNECTED);
}

TEST(RemoteConnection, DamagedMessagesCloseOnlyTheirConnection) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const std::vector<std::vector<std::uint8_t>> damaged = {
        {1, 0, 0},                          // a call cut short
        {9},                                // no such message
        {4, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0},  // a release of references never given
    };
    for (const auto& message : damaged) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        auto end = Connection::Start(pair[0]);
        // A second, healthy connection runs beside the one about to be damaged, to show that the
        // damage does not spread.
        int other[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
        auto server = Connection::Start(other[0]);
        auto client = Connection::Start(other[1]);
        auto echo = Carry<IEcho>(*server, *client, AsEcho(MakeComObject<Echo>()));
        {
            // The written bytes are thrown away; the point is that end now exports an Echo, which
            // must be released when the connection closes.
            wire::Writer unused;
            end->WriteInterface(unused, AsEcho(MakeComObject<Echo>()), IidOf<IEcho>());
        }
        // Written straight to the socket, since no Connection runs on pair[1].
        ASSERT_TRUE(com::SendFrame(pair[1], message));
        EXPECT_TRUE(Eventually([&] { return !end->IsConnected(); }));
        EXPECT_TRUE(Eventually([] { return liveObjects.load() == 1; }));  // its object went with it
        EXPECT_EQ(echo->Nothing(), S_OK);                                 // others are still served
        // Kept open until now, so the disconnect seen above was caused by the message and not by a
        // vanished peer.
        close(pair[1]);
        echo = nullptr;
        client->Close();
        server->Close();
        EXPECT_TRUE(Eventually([] { return liveObjects.load() == 0; }));
    }
    CoUninitialize();
}

// ---- the running-object table shared by the user's processes ----------------------

constexpr CLSID kSharedClass = MakeGuid("3E0C7A56-2B8D-4F7A-9C61-0A4D5E6F7081");

// Run in a child process by the test below: registers an object under the
// class and follows the orders read from standard input.
TEST(RunningObjectChild, RegistersAndFollowsOrders) {
    // Child sets this variable for the process it starts; an ordinary run of the tests skips here.
    const char* runtime = std::getenv("MV_ROT_CHILD_RUNTIME");
    if (!runtime) GTEST_SKIP() << "run by SharedRunningObjects";
    // Both processes must use the same runtime folder to see each other's entries, so it is set
    // before COM is initialized.
    setenv("MEROVANCE_COM_RUNTIME", runtime, 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DWORD registration = 0;
    char order[32];
    // Ends when the parent closes its end of the pipe, after which the child shuts COM down and
    // exits.
    while (std::fgets(order, sizeof order, stdin)) {
        const std::string_view text(order);
        HRESULT hr = S_OK;
        if (text.starts_with("register")) {
            hr = RegisterActiveObject(AsEcho(MakeComObject<Echo>()), kSharedClass, ACTIVEOBJECT_STRONG, &registration);
        } else if (text.starts_with("revoke")) {
            hr = RevokeActiveObject(registration, nullptr);
        }
        // Writes eight hex digits and a newline, 00000000 for S_OK, the form that Child::Order
        // looks for. The flush is needed because output to a pipe is buffered.
        std::printf("%08x\n", static_cast<unsigned>(hr));
        std::fflush(stdout);
    }
    CoUninitialize();
}

class Child {
public:
    Child() {
        int in[2], out[2];
        // O_CLOEXEC keeps the original pipe ends out of the child; the copies made on descriptors
        // 0 and 1 stay open. If the child inherited the writing end of its own input, it would
        // never see that input end.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=RunningObjectChild.RegistersAndFollowsOrders";
        char* argv[] = {program.data(), filter.data(), nullptr};
        std::vector<std::string> settings;
        for (char** variable = environ; *variable; ++variable) settings.emplace_back(*variable);
        settings.push_back(std::string("MV_ROT_CHILD_RUNTIME=") + std::getenv("MEROVANCE_COM_RUNTIME"));
        std::vector<char*> environment;
        // Pointers are collected only after settings has its last entry, because growing the
        // vector could move the strings.
        for (auto& setting : settings) environment.push_back(setting.data());
        environment.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environment.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends, so answers_ reaches its end when the child exits.
        close(in[0]);
        close(out[1]);
        orders_ = fdopen(in[1], "w");
        answers_ = fdopen(out[0], "r");
    }
    ~Child() {
        // Closing the order pipe ends the child's loop, so this must come before waitpid or the
        // two would wait for each other. After Kill, pid_ is 0 and nothing is waited for.
        if (orders_) std::fclose(orders_);
        if (answers_) std::fclose(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    // Sends an order and returns the HRESULT the child answers (gtest's own lines skipped).
    HRESULT Order(const char* order) {
        std::fprintf(orders_, "%s\n", order);
        std::fflush(orders_);
        char line[256];
        while (std::fgets(line, sizeof line, answers_)) {
            unsigned value = 0;
            char end = 0;
            // Accepts only eight hex digits followed directly by a newline, nine characters in
            // all, so other output is passed over. If the output ends without such a line, Order
            // returns E_FAIL.
            if (std::sscanf(line, "%8x%c", &value, &end) == 2 && end == '\n' && std::strlen(line) == 9)
                return static_cast<HRESULT>(value);
        }
        return E_FAIL;
    }
    // SIGKILL leaves the child no chance to revoke its entry. Waiting here means the process has
    // ended before the test looks again.
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    FILE* orders_ = nullptr;
    FILE* answers_ = nullptr;
};

std::size_t EntryFiles() {
    std::size_t count = 0;
    const std::string folder = std::string(std::getenv("MEROVANCE_COM_RUNTIME")) + "/rot";
    std::error_code ignored;
    // With an error code given, a folder that does not exist yields no entries instead of
    // throwing, so the count is 0.
    for (const auto& item : std::filesystem::directory_iterator(folder, ignored)) count += item.is_regular_file();
    return count;
}

TEST(SharedRunningObjects, AnotherProcessFindsAnEntryUntilItIsRevokedOrItsProcessEnds) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner block ends the child and releases the pointers found through it before COM is
        // shut down.
        Child child;
        ASSERT_EQ(S_OK, child.Order("register"));
        ComPtr<IUnknown> found;
        ASSERT_EQ(S_OK, GetActiveObject(kSharedClass, nullptr, found.ReleaseAndGetAddressOf()));
        ComPtr<IUnknown> manager;
        // Only a proxy is expected to answer this id, which shows that the object found belongs to
        // the other process.
        EXPECT_EQ(S_OK, found->QueryInterface(com::kProxyManagerId, manager.ReleaseAndGetVoidAddressOf()));
        ComPtr<IEchoNative> echo;
        ASSERT_EQ(S_OK, found->QueryInterface(echo.ReleaseAndGetAddressOf()));
        LONG count = 0;
        EXPECT_EQ(S_OK, echo->Count(&count));
        EXPECT_EQ(1, count);  // the child's own object, counted there

        // A registration of this process comes second; the child's keeps answering others.
        DWORD mine = 0;
        // The class is already taken, yet the call succeeds with its own code and a registration
        // that must be revoked separately.
        EXPECT_EQ(MK_S_MONIKERALREADYREGISTERED,
                  RegisterActiveObject(AsEcho(MakeComObject<Echo>()), kSharedClass, ACTIVEOBJECT_STRONG, &mine));
        EXPECT_EQ(S_OK, RevokeActiveObject(mine, nullptr));

        ASSERT_EQ(S_OK, child.Order("revoke"));
        EXPECT_EQ(MK_E_UNAVAILABLE, GetActiveObject(kSharedClass, nullptr, found.ReleaseAndGetAddressOf()));
        EXPECT_EQ(0u, EntryFiles());

        // A process that ends without revoking leaves nothing that answers.
        ASSERT_EQ(S_OK, child.Order("register"));
        EXPECT_EQ(1u, EntryFiles());
        child.Kill();
        EXPECT_EQ(MK_E_UNAVAILABLE, GetActiveObject(kSharedClass, nullptr, found.ReleaseAndGetAddressOf()));
        EXPECT_EQ(0u, EntryFiles());
        echo = nullptr;
        manager = nullptr;
    }
    CoUninitialize();
}

TEST(RemoteConnection, AnOversizedLengthIsRefusedBeforeReading) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // One byte above the limit. Only these four length bytes are sent and pair[1] stays open, so
    // an attempt to read the body would block the test.
    const std::uint32_t huge = wire::kMaxFrameBytes + 1;
    ASSERT_EQ(write(pair[1], &huge, sizeof huge), static_cast<ssize_t>(sizeof huge));
    std::vector<std::uint8_t> message;
    EXPECT_FALSE(com::ReceiveFrame(pair[0], message));
    // Checks capacity rather than size: not even a buffer for the claimed length may have been
    // reserved.
    EXPECT_EQ(message.capacity(), 0u);
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
