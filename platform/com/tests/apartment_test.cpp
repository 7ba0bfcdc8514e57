/*
 * Checks how a thread joins and leaves COM apartments, and what hangs on that membership:
 * activating objects and keeping the thread's error object. The join count belongs to the thread,
 * so each test undoes its own successful joins; one left over would change what the next test
 * sees. Helper threads only observe the state from outside.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace {

TEST(Apartment, CountsJoinsPerThreadAndKeepsTheFirstModel) {
    EXPECT_EQ(mv::CurrentApartment(), mv::ApartmentKind::None);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // A refused join is not counted. The S_OK and S_FALSE joins above make two, so the first leave
    // below keeps the apartment and the second ends it.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(mv::CurrentApartment(), mv::ApartmentKind::SingleThreaded);
    CoUninitialize();
    EXPECT_EQ(mv::CurrentApartment(), mv::ApartmentKind::SingleThreaded);
    CoUninitialize();
    EXPECT_EQ(mv::CurrentApartment(), mv::ApartmentKind::None);
    CoUninitialize();  // one leave too many does nothing
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(reinterpret_cast<LPVOID>(1), COINIT_MULTITHREADED), E_INVALIDARG);
}

TEST(Apartment, ActivationNeedsAnApartmentOrAnImplicitOne) {
    const CLSID anyClass = mv::MakeGuid("0E0E0E0E-0000-0000-0000-000000000001");
    mv::ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(anyClass, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReleaseAndGetVoidAddressOf()),
              CO_E_NOTINITIALIZED);

    // While another thread holds the multithreaded apartment, this one is in it too.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    mv::ApartmentKind seen = mv::ApartmentKind::None;
    std::thread other([&] { seen = mv::CurrentApartment(); });
    other.join();
    EXPECT_EQ(seen, mv::ApartmentKind::ImplicitMultiThreaded);
    CoUninitialize();

    // The variable still holds ImplicitMultiThreaded from the first thread, so None can only come
    // from this lambda.
    std::thread after([&] { seen = mv::CurrentApartment(); });
    after.join();
    EXPECT_EQ(seen, mv::ApartmentKind::None);
}

TEST(Apartment, LastLeaveDropsTheThreadsErrorObject) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    mv::ReportError(E_FAIL, IID_NULL, u"x", u"y");
    CoUninitialize();
    mv::ComPtr<IErrorInfo> got;
    EXPECT_EQ(GetErrorInfo(0, got.GetAddressOf()), S_FALSE);
}

}  // namespace
