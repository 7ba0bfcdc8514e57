#pragma once
// Helpers shared by the COM runtime's tests.

#include <gtest/gtest.h>

#include "platform/com/apartment.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"

namespace mv::testing {

// Joins the multithreaded apartment for one test.
class ApartmentScope {
public:
    explicit ApartmentScope(DWORD model = COINIT_MULTITHREADED) { EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, model))); }
    ~ApartmentScope() { CoUninitialize(); }
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;
};

// An object that counts its destructions into a counter the test owns.
class Tracked final : public ComObject<IDispatch> {
public:
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }

    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // The default property is the number 42; nothing else exists.
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        if (member != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        VariantInit(result);
        result->vt = VT_I4;
        result->lVal = 42;
        return S_OK;
    }

private:
    int* destroyed_;
};

// The object's reference count, read by a matched AddRef/Release.
inline ULONG RefCountOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace mv::testing
