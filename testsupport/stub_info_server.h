#pragma once
// A do-nothing page-information server.
// A test's double derives from it and overrides only the members its test
// drives; every other member answers E_NOTIMPL. Header only: the interfaces
// are those of the product line the test links.

#include "interfaces/infostore_dispatch.h"
#include "platform/com/com_object.h"

namespace mv::testing {

class StubInfoServer : public ComObject<IIEInfoServer> {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT GetTechnicalDictionariesToAdd(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetUserDictionariesToAdd(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetTechnicalDictionariesToRemove(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetUserDictionariesToRemove(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetTechnicalDictionariesToAdd(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT SetUserDictionariesToAdd(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT SetTechnicalDictionariesToRemove(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT SetUserDictionariesToRemove(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT GetEnginePair(LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetEnginePair(LONG, BSTR) override { return E_NOTIMPL; }
    HRESULT GetLayout(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT SetLayout(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT GetNamedValue(LONG, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SetNamedValue(LONG, BSTR, BSTR) override { return E_NOTIMPL; }
};

}  // namespace mv::testing
