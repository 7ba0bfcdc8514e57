#pragma once
// Interfaces of the small server library the COM runtime's tests activate.

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

struct ITestCounter : IUnknown {
    virtual HRESULT Increment(LONG* value) = 0;
};
MV_INTERFACE_ID(ITestCounter, "5B8A2C61-0D0B-4E39-9C1A-7E0C8D6B2F01")

struct ITestModule : IUnknown {
    // Objects this copy of the server library has made so far.
    virtual HRESULT ObjectsCreated(LONG* count) = 0;
};
MV_INTERFACE_ID(ITestModule, "5B8A2C61-0D0B-4E39-9C1A-7E0C8D6B2F02")

// Never answered by the server's objects.
struct ITestMissing : IUnknown {
    virtual HRESULT Nothing() = 0;
};
MV_INTERFACE_ID(ITestMissing, "5B8A2C61-0D0B-4E39-9C1A-7E0C8D6B2F03")

namespace test_server {
inline constexpr CLSID kCounterClass = mv::MakeGuid("5B8A2C61-0D0B-4E39-9C1A-7E0C8D6B2F10");
inline constexpr CLSID kUnservedClass = mv::MakeGuid("5B8A2C61-0D0B-4E39-9C1A-7E0C8D6B2F11");
}  // namespace test_server

// Exported besides the class-object entry, for the tests to read the
// library's state after its objects are gone.
extern "C" LONG TestServerObjectsDestroyed();
