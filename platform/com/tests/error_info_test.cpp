/*
 * Checks the per-thread COM error object: building one, setting it, and fetching it, which also
 * empties the slot. Since that slot outlives a single call, the tests that set an error fetch it
 * again on the same thread, and the next test starts with none. The last test covers the helper
 * that builds and sets the object in one step.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace {

// Builds the error through ICreateErrorInfo and returns the same object's reading side,
// IErrorInfo. The description goes through a local string because the setter takes a non-const
// pointer; that buffer is gone once the function returns, so the object must keep its own copy.
mv::ComPtr<IErrorInfo> MakeError(const char16_t* description) {
    mv::ComPtr<ICreateErrorInfo> create;
    EXPECT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
    std::u16string text(description);
    create->SetDescription(text.data());
    create->SetSource(const_cast<LPOLESTR>(u"Tests.Source"));
    create->SetHelpContext(7);
    return create.As<IErrorInfo>();
}

TEST(ErrorInfo, CarriesItsPartsAndIsTakenOnce) {
    auto error = MakeError(u"went wrong");
    ASSERT_TRUE(error);
    ASSERT_EQ(SetErrorInfo(0, error.Get()), S_OK);

    mv::ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.GetAddressOf()), S_OK);
    // Equal pointers show that the slot holds the object itself and not a copy.
    EXPECT_EQ(got, error);
    mv::Bstr description;
    mv::Bstr source;
    got->GetDescription(description.ReleaseAndGetAddressOf());
    got->GetSource(source.ReleaseAndGetAddressOf());
    EXPECT_EQ(description.View(), u"went wrong");
    EXPECT_EQ(source.View(), u"Tests.Source");
    DWORD context = 0;
    got->GetHelpContext(&context);
    EXPECT_EQ(context, 7u);

    // Reading clears the thread's error object.
    mv::ComPtr<IErrorInfo> again;
    EXPECT_EQ(GetErrorInfo(0, again.GetAddressOf()), S_FALSE);
    EXPECT_FALSE(again);
}

TEST(ErrorInfo, IsPerThread) {
    ASSERT_EQ(SetErrorInfo(0, MakeError(u"main thread").Get()), S_OK);
    // Starts as a failure code, so the S_FALSE checked later must come from the other thread
    // finding its own slot empty.
    HRESULT seenElsewhere = E_FAIL;
    std::thread other([&] {
        mv::ComPtr<IErrorInfo> got;
        seenElsewhere = GetErrorInfo(0, got.GetAddressOf());
        SetErrorInfo(0, MakeError(u"other thread").Get());  // released when the thread ends
    });
    other.join();
    EXPECT_EQ(seenElsewhere, S_FALSE);

    mv::ComPtr<IErrorInfo> got;
    // The other thread has set its own error and ended by now, yet this thread's object must still
    // be the one stored here.
    ASSERT_EQ(GetErrorInfo(0, got.GetAddressOf()), S_OK);
    mv::Bstr description;
    got->GetDescription(description.ReleaseAndGetAddressOf());
    EXPECT_EQ(description.View(), u"main thread");
}

TEST(ErrorInfo, ReportErrorReturnsTheFailureAndSetsTheObject) {
    const GUID iid = mv::MakeGuid("11111111-2222-3333-4444-555555555555");
    // The failure code is passed straight through, so a caller can report and return in a single
    // statement.
    EXPECT_EQ(mv::ReportError(E_ABORT, iid, u"Engine", u"cancelled"), E_ABORT);
    mv::ComPtr<IErrorInfo> got;
    ASSERT_EQ(GetErrorInfo(0, got.GetAddressOf()), S_OK);
    GUID stored{};
    got->GetGUID(&stored);
    EXPECT_EQ(stored, iid);
    // The first argument is reserved and must be 0.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

}  // namespace
