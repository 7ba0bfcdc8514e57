#pragma once
// The engine of a translated page. The proxy does not make engines itself:
// per page it makes the helper module's helper object, names the language
// pair and takes the engine the helper chose, with the preference "HTML"
// set to "1". A page sent by the browser bar carries a page-information id;
// the page-information server then says which dictionaries to add to and
// remove from that engine's list.

#include <string>
#include <string_view>
#include <vector>

#include "interfaces/engine.h"
#include "interfaces/helper.h"
#include "interfaces/infostore.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "webproxy/engine/cannot_start_engine.h"

namespace mv::webproxy {

using DictionaryList = std::vector<std::u16string>;

// The helper object and the engine it last chose. Failures are thrown as
// HRESULTs.
class XlateHelperImpl {
public:
    // 0: "TenzoHelper.XlateHelper" (the only one the proxy uses), 1: "MVXHelper.XlateHelper".
    int helperKind = 0;

    virtual ~XlateHelperImpl() = default;

    void EnsureHelper();
    void SetEnginePair(const std::u16string& pair);
    ComPtr<IDispatch> CurrentEngine();
    // Rewrites the current engine's dictionary list: archives, user,
    // technical, then built-in dictionaries; the removed ones dropped, the
    // added ones first of their group.
    void ApplyDictionarySelection(const DictionaryList& technicalToAdd, const DictionaryList& userToAdd,
                                  const DictionaryList& technicalToRemove, const DictionaryList& userToRemove);
    // "Dictionary_0", "Dictionary_1", ... up to the first empty value; a
    // list without its empty end fails with the HRESULT of the read.
    static DictionaryList ReadDictionaryList(ITranslationPreferences2* preferences);

protected:
    ComPtr<IDispatch> currentEngine_;
    ComPtr<IXlateHelper4> helper_;
};

// The page-information server ("TenzoInfoStore.IEInfoServer").
class PiloIIEInfoServerImpl {
public:
    virtual ~PiloIIEInfoServerImpl() = default;

    DictionaryList TechnicalDictionariesToAdd(long pageInfo);
    DictionaryList UserDictionariesToAdd(long pageInfo);
    DictionaryList TechnicalDictionariesToRemove(long pageInfo);
    DictionaryList UserDictionariesToRemove(long pageInfo);

protected:
    void EnsureInfoServer();
    ComPtr<IIEInfoServer> infoServer_;
};

// Lives for one CreateHTMLTranslationEngine; releases everything but the
// engine it hands out.
class MyXlator : public XlateHelperImpl, public PiloIIEInfoServerImpl {
public:
    std::u16string enginePair;
    ComPtr<ITranslationEngine3> engine;
};

// The engine for the request's pair (narrow, code page 932) and
// page-information id (0: none). Throws CannotStartEngineException.
ComPtr<ITranslationEngine3> CreateHTMLTranslationEngine(std::string_view enginePair, long pageInfo);

// The texts of a one-dimensional array of BSTRs, or of VARIANTs holding
// them. Throws E_INVALIDARG, DISP_E_BADVARTYPE or a failing array call.
DictionaryList VariantToStringList(const VARIANT& value);

// Letters below 127 in lower case: dictionary names compare in this form.
std::u16string NormalizeDictionaryName(std::u16string_view name);

}  // namespace mv::webproxy
