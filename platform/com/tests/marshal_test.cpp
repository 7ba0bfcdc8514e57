/*
 * Checks two ways of handing an object to code that holds no pointer to it: a stream that carries
 * an interface pointer to another thread, and the table of running objects looked up by class ID.
 * Both are tested mainly through reference counts, which show who owns the object at each step.
 * The raw pointers handed out carry a reference, so the tests release them by hand.
 */
#include <thread>

#include <gtest/gtest.h>

#include "platform/com/marshal.h"
#include "platform/com/running_objects.h"
#include "platform/com/tests/com_test_support.h"

namespace {

using mv::testing::RefCountOf;
using mv::testing::Tracked;

TEST(InterThreadMarshal, PointerTravelsWithItsReference) {
    mv::testing::ApartmentScope apartment;
    int destroyed = 0;
    auto object = mv::MakeComObject<Tracked>(&destroyed);
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDispatch, static_cast<IDispatch*>(object.Get()), &stream),
              S_OK);
    // One reference belongs to the local pointer and one to the stream, which keeps the object
    // alive while the pointer is in transit.
    EXPECT_EQ(RefCountOf(object.Get()), 2u);

    IDispatch* received = nullptr;
    HRESULT result = E_FAIL;
    std::thread worker([&] {
        // Apartment membership is per thread, so the worker joins and leaves on its own account.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // This call also releases the stream, so nobody may use or release it afterwards.
        result = CoGetInterfaceAndReleaseStream(stream, IID_IDispatch, reinterpret_cast<void**>(&received));
        CoUninitialize();
    });
    worker.join();
    ASSERT_EQ(result, S_OK);
    EXPECT_EQ(received, static_cast<IDispatch*>(object.Get()));
    EXPECT_EQ(RefCountOf(object.Get()), 2u);  // the stream's reference became the receiver's
    received->Release();
    object.Reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(InterThreadMarshal, UnreadStreamReleasesAndForeignStreamsAreRefused) {
    int destroyed = 0;
    {
        auto object = mv::MakeComObject<Tracked>(&destroyed);
        IStream* stream = nullptr;
        ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IUnknown, static_cast<IDispatch*>(object.Get()), &stream),
                  S_OK);
        // Dropping the stream unread must give back the reference it carried, taking the count
        // from 2 to 1.
        stream->Release();
        EXPECT_EQ(RefCountOf(object.Get()), 1u);

        IStream* missing = nullptr;
        // The object does not implement IStream, so no stream is made and the output stays null.
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IStream, static_cast<IDispatch*>(object.Get()), &missing),
                  E_NOINTERFACE);
        EXPECT_EQ(missing, nullptr);
    }
    EXPECT_EQ(destroyed, 1);

    IStream* plain = nullptr;
    // An ordinary memory stream carries no marshalled pointer, so the call below must refuse it.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &plain), S_OK);
    void* out = nullptr;
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(plain, IID_IUnknown, &out), E_INVALIDARG);  // released all the same
}

TEST(RunningObjects, RegisterFindRevoke) {
    const CLSID application = mv::MakeGuid("0E0E0E0E-0000-0000-0000-0000000000C0");
    // Declared before both objects so that it is still alive when their destructors increment it.
    int destroyed = 0;
    auto first = mv::MakeComObject<Tracked>(&destroyed);
    auto second = mv::MakeComObject<Tracked>(&destroyed);

    IUnknown* found = nullptr;
    EXPECT_EQ(GetActiveObject(application, nullptr, &found), MK_E_UNAVAILABLE);

    DWORD strong = 0;
    ASSERT_EQ(RegisterActiveObject(static_cast<IDispatch*>(first.Get()), application, ACTIVEOBJECT_STRONG, &strong),
              S_OK);
    // A strong registration holds its own reference; the weak one below adds none, so the second
    // object's count stays at 1.
    EXPECT_EQ(RefCountOf(first.Get()), 2u);
    DWORD weak = 0;
    // The result is a success code: the entry is added beside the first and gets a token of its
    // own, which is revoked at the end.
    EXPECT_EQ(RegisterActiveObject(static_cast<IDispatch*>(second.Get()), application, ACTIVEOBJECT_WEAK, &weak),
              MK_S_MONIKERALREADYREGISTERED);
    EXPECT_EQ(RefCountOf(second.Get()), 1u);

    // With two entries for the class, the earlier registration is the one found.
    ASSERT_EQ(GetActiveObject(application, nullptr, &found), S_OK);
    EXPECT_TRUE(mv::IsSameObject(found, first.Get()));
    found->Release();

    ASSERT_EQ(RevokeActiveObject(strong, nullptr), S_OK);
    // A token works once; the entry is already gone.
    EXPECT_EQ(RevokeActiveObject(strong, nullptr), E_INVALIDARG);
    EXPECT_EQ(RefCountOf(first.Get()), 1u);
    // With the first entry revoked, the same lookup now reaches the second object.
    ASSERT_EQ(GetActiveObject(application, nullptr, &found), S_OK);
    EXPECT_TRUE(mv::IsSameObject(found, second.Get()));
    found->Release();
    // As the weak entry does not keep its object alive, it has to be revoked before the object is
    // destroyed at the end of the test.
    ASSERT_EQ(RevokeActiveObject(weak, nullptr), S_OK);
    EXPECT_EQ(GetActiveObject(application, nullptr, &found), MK_E_UNAVAILABLE);
}

}  // namespace
