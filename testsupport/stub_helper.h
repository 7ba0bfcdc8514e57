/*
 * Gives tests a base class for doubles of the translating helper, covering engine choice,
 * translation, lookup, alternative words, fonts and user dictionaries. The class keeps no state
 * and its methods don't call one another, so overriding one changes no other: a double that takes
 * SetCurrentEngine still fails GetCurrentEngine until that is overridden too. Out parameters stay
 * as the caller left them.
 */
#pragma once
// A do-nothing translating helper.
// A test's double derives from it and overrides only the members its test
// drives; every other member answers E_NOTIMPL. Header only: the interfaces
// are those of the product line the test links.

#include "interfaces/helper_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::testing {

class StubXlateHelper : public atl::DispatchObject<atl::DispatchImpl<IXlateHelper4>> {
public:
    HRESULT SetEnginePair(BSTR) override { return E_NOTIMPL; }
    HRESULT GetCurrentEngine(IDispatch**) override { return E_NOTIMPL; }
    HRESULT SyncTranslate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT EditCommonPreferences() override { return E_NOTIMPL; }
    // The failure code is not a "no": the LONG is never written, so a double that means "not
    // available" has to return success and set it.
    HRESULT IsEngineAvailable(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT GetEngineName(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT SyncTranslateForWord(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetNeedCodePage(BSTR, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetDefaultFontName(BSTR, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT LookupString(BSTR, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT StartTranslate(IDispatch*) override { return E_NOTIMPL; }
    HRESULT StopTranslate() override { return E_NOTIMPL; }
    // Independent of LookupString; a double for code that may use either form has to override
    // both.
    HRESULT LookupStringEx(BSTR, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT GetAppFontInfo(BSTR, BSTR*, BSTR*, INT*, INT*) override { return E_NOTIMPL; }
    HRESULT SetCurrentEngine(IDispatch*) override { return E_NOTIMPL; }
    HRESULT GetCurrentEnginePair(BSTR*) override { return E_NOTIMPL; }
    HRESULT IsLookupAvailable(LONG*) override { return E_NOTIMPL; }
    HRESULT GetLookupMode(VARIANT*) override { return E_NOTIMPL; }
    HRESULT LookupXML(BSTR, BSTR, BSTR, BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetAltWords(BSTR, BSTR, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT*, VARIANT*) override {
        return E_NOTIMPL;
    }
    // An override must repeat this parameter list exactly. It takes seven LONGs after the strings
    // where GetAltWords takes six; marking the double's method override turns a miscount into a
    // compile error instead of a separate overload that is never called through the interface.
    HRESULT ReplaceAltWord(LONG, BSTR, BSTR, BSTR, LONG, LONG, LONG, LONG, LONG, LONG, LONG, VARIANT*, VARIANT*,
                           VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                           BSTR*) override {
        return E_NOTIMPL;
    }
    HRESULT GetIEEnginePair(IDispatch*, LONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetUserDictionaries(VARIANT*) override { return E_NOTIMPL; }
    HRESULT UDEdit(BSTR, BSTR, LONG, BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT EditCommonPreferences2(LONG) override { return E_NOTIMPL; }
};

}  // namespace mv::testing
