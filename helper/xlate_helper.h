#pragma once
// XlateHelper: the add-in line's in-process helper object. It holds one
// engine (and the outside preference object of its language pair) at a
// time, translates for its client through a filter adapter, looks words up
// and writes the results as TransDictResults XML, and answers about fonts,
// code pages, alternate words and user dictionaries.
//
// Apartment-threaded: every member runs on the client's thread, so the
// object has no lock. Members let no exception out; failures they report set
// the thread's error info (source "TenzoHelper.XlateHelper.3", a Japanese
// description) and return the failing HRESULT, or DISP_E_EXCEPTION.

#include <string>
#include <vector>

#include "helper/lookup_entry.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "interfaces/helper.h"
#include "interfaces/helper_dispatch.h"
#include "interfaces/ejprefs.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "helper/helper_module.h"
#include "platform/com/error_info.h"
#include "platform/win32/types.h"

namespace mv::helper {

class XlateFilterAdapter;

// The ProgID under which the helper reports its errors.
inline constexpr char16_t kXlateHelperProgId[] = u"TenzoHelper.XlateHelper.3";

class XlateHelper final
    : public ComObject<atl::DispatchImpl<IXlateHelper4>, atl::DispatchImpl<IDictionaryBrowsingLookupResultCallback>,
                       ISupportErrorInfo> {
public:
    // Reads the stored engine configurations; throws RegistryEntryNotFound's
    // HRESULT (E_FAIL) when the helper's preference key cannot be opened.
    XlateHelper();

    HRESULT QueryInterface(REFIID riid, void** out) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // IXlateHelper: engine pair (xlate_helper.cpp), synchronous translation
    // (xlate_helper_translation.cpp), editors (xlate_helper_editors.cpp).
    HRESULT SetEnginePair(BSTR bstrPair) override;
    HRESULT SyncTranslate(BSTR bstrSrc, BSTR* bstrDst) override;
    HRESULT EditCommonPreferences() override;
    HRESULT IsEngineAvailable(BSTR bstrPair, LONG* bAvailable) override;
    HRESULT GetEngineName(BSTR bstrPair, BSTR* bstrName) override;
    HRESULT SyncTranslateForWord(BSTR bstrSrc, BSTR* bstrDst) override;

    // IXlateHelper2: fonts and code pages (xlate_helper_fonts.cpp), look-up.
    HRESULT GetNeedCodePage(BSTR bstrPair, LONG* nSource, LONG* nTarget) override;
    HRESULT GetDefaultFontName(BSTR bstrPair, BSTR* bstrSource, BSTR* bstrTarget) override;
    HRESULT LookupString(BSTR bstrLookupString, LONG hParentWnd, LONG* bSupport) override;

    // IXlateHelper3
    HRESULT StartTranslate(IDispatch* dispFilter) override;
    HRESULT StopTranslate() override;
    HRESULT GetCurrentEngine(IDispatch** dispEngine) override;
    HRESULT LookupStringEx(BSTR bstrLookupString, LONG hParentWnd, BSTR bstrTitleString, LONG* bSupport) override;
    HRESULT GetAppFontInfo(BSTR bstrPair, BSTR* bstrSource, BSTR* bstrTarget, INT* nSource, INT* nTarget) override;

    // IXlateHelper4: look-up (xlate_helper_lookup.cpp), alternate words
    // (xlate_helper_alternates.cpp), user dictionaries (xlate_helper_editors.cpp).
    HRESULT SetCurrentEngine(IDispatch* dispEngine) override;
    HRESULT GetCurrentEnginePair(BSTR* bstrEnginePair) override;
    HRESULT IsLookupAvailable(LONG* bAvailable) override;
    HRESULT GetLookupMode(VARIANT* varModes) override;
    HRESULT LookupXML(BSTR bstrIn, BSTR bstrMatchText, BSTR bstrMode, BSTR bstrLookupPOS, BSTR* bstrResult) override;
    HRESULT GetAltWords(BSTR bstrSourceSentence, BSTR bstrTrgWord, LONG lSrcWordStart, LONG lSrcWordLen,
                        LONG lSrcPOS, LONG lTrgPOS, LONG lDictID, LONG lDictWordLen, VARIANT* varAltIndexes,
                        VARIANT* varAltWords) override;
    HRESULT ReplaceAltWord(LONG lAltIndex, BSTR bstrSourceSentence, BSTR bstrTargetSentence, BSTR bstrTrgWord,
                           LONG lSrcWordStart, LONG lSrcWordLen, LONG lSrcPOS, LONG lTrgPOS, LONG lDictID,
                           LONG lDictWordLen, LONG bLearnThis, VARIANT* sharedWordEntryArray_DictID,
                           VARIANT* sharedWordEntryArray_DictWordLen, VARIANT* srcWordsArray_Start,
                           VARIANT* srcWordsArray_Length, VARIANT* srcWordsArray_PartOfSpeech,
                           VARIANT* srcWordsArray_WhichSharedWordEntry, VARIANT* trgWordsArray_Start,
                           VARIANT* trgWordsArray_Length, VARIANT* trgWordsArray_PartOfSpeech,
                           VARIANT* trgWordsArray_WhichSharedWordEntry, BSTR* outputText) override;
    HRESULT GetIEEnginePair(IDispatch* dispIEInfo, LONG lIEInfo, BSTR* bstrEnginePair) override;
    HRESULT GetUserDictionaries(VARIANT* varDictionaries) override;
    HRESULT UDEdit(BSTR bstrEditText, BSTR bstrDictionary, LONG hParentWnd, BSTR bstrTitle,
                   LONG* bSupport) override;
    HRESULT EditCommonPreferences2(LONG hwndParent) override;

    // IDictionaryBrowsingLookupResultCallback (xlate_helper_lookup.cpp)
    HRESULT LookupResult(IDispatch* nextItem) override;

    // The stored engine configurations read at creation.
    const std::vector<std::string>& StoredConfigurations() const { return configurations_; }

private:
    ~XlateHelper() override;

    // Sets the thread's error info; returns failure, or DISP_E_EXCEPTION
    // for a failure that carried no HRESULT (S_OK).
    static HRESULT ReportError(std::u16string_view message, HRESULT failure = S_OK);

    // The held engine's language pair; throws the result GetCurrentEnginePair reports.
    std::u16string CurrentPair();
    void ReleaseEngine();
    void ApplyPreferences();
    // The source language of the held engine's description (throws).
    std::u16string EngineSourceLanguage();
    bool Lookup(IDispatch* preferences, BSTR text, BSTR lookupOn, BSTR lookupMode, BSTR lookupPOS);
    LookupEntry BuildLookupEntry(IDispatch* item);

    HelperModuleLock lock_;
    ComPtr<ITranslationEngine3> engine_;
    ComPtr<IPiloTransPreferences> preferences_;
    ComPtr<IDispatch> background_;
    XlateFilterAdapter* adapter_ = nullptr;  // the counted reference below
    ComPtr<IUnknown> adapterReference_;
    HANDLE lookupEvent_ = nullptr;
    std::vector<LookupEntry> lookupEntries_;
    std::vector<std::string> configurations_;
};

}  // namespace mv::helper
