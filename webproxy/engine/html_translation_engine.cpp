/*
 * Prepares a translation engine for one page: selects the engine pair through a helper object,
 * applies the page's dictionary changes and switches the engine to HTML.
 * CreateHTMLTranslationEngine runs these steps in that order on a local object, which creates the
 * helper and the info server when first needed. The steps report failure by throwing an HRESULT,
 * and the last function turns whatever is thrown into CannotStartEngineException.
 */
#include "webproxy/engine/html_translation_engine.h"

#include <algorithm>

#include "helper/client/dictionary_selection.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"

namespace mv::webproxy {
namespace {

// Success codes other than S_OK, such as S_FALSE, pass without a throw.
void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw static_cast<HRESULT>(result);
}

// Finds the class registered under the name and creates it in whatever kind of server it has,
// in-process or separate. A call that succeeds but yields no object is treated as a failure, so
// callers can use the pointer without a test.
template <class T>
void CreateByProgId(const char16_t* progId, ComPtr<T>& object) {
    CLSID clsid{};
    ThrowIfFailed(CLSIDFromProgID(progId, &clsid));
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IidOf<T>(), object.ReleaseAndGetVoidAddressOf()));
    if (!object) throw E_OUTOFMEMORY;
}

// The engine hands out its preferences as a plain IDispatch, so a missing object or one without
// the expected interface also ends in a throw.
ComPtr<ITranslationPreferences2> PreferencesOf(ITranslationEngine3* engine) {
    ComPtr<IDispatch> object;
    ThrowIfFailed(engine->get_Preferences(object.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationPreferences2> preferences;
    if (!object || FAILED(object.As(&preferences)) || !preferences) throw E_OUTOFMEMORY;
    return preferences;
}

using ListGetter = HRESULT (IIEInfoServer::*)(LONG, VARIANT*);

}  // namespace

std::u16string NormalizeDictionaryName(std::u16string_view name) { return helper::NormalizeDictionaryName(name); }

DictionaryList VariantToStringList(const VARIANT& value) { return SafeArrayToStringVector(value); }

// helperKind matters only at the moment of creation; while a helper is held, changing it has no
// effect.
void XlateHelperImpl::EnsureHelper() {
    if (helper_) return;
    CreateByProgId(helperKind == 0 ? u"TenzoHelper.XlateHelper" : u"MVXHelper.XlateHelper", helper_);
}

void XlateHelperImpl::SetEnginePair(const std::u16string& pair) {
    EnsureHelper();
    ThrowIfFailed(helper_->SetEnginePair(Bstr(pair).Get()));
    EnsureHelper();
    ThrowIfFailed(helper_->GetCurrentEngine(currentEngine_.ReleaseAndGetAddressOf()));
}

// Asks the helper again instead of using the pointer that SetEnginePair stored. The call can
// succeed and still give null, so both users in this code test the result.
ComPtr<IDispatch> XlateHelperImpl::CurrentEngine() {
    EnsureHelper();
    ComPtr<IDispatch> engine;
    ThrowIfFailed(helper_->GetCurrentEngine(engine.ReleaseAndGetAddressOf()));
    return engine;
}

DictionaryList XlateHelperImpl::ReadDictionaryList(ITranslationPreferences2* preferences) {
    return helper::ReadDictionaryList(preferences);
}

void XlateHelperImpl::ApplyDictionarySelection(const DictionaryList& technicalToAdd, const DictionaryList& userToAdd,
                                               const DictionaryList& technicalToRemove,
                                               const DictionaryList& userToRemove) {
    const ComPtr<IDispatch> current = CurrentEngine();
    ComPtr<ITranslationEngine3> engine;
    // Without a current engine of this interface the selection is skipped silently.
    // CreateHTMLTranslationEngine makes the same test later and throws there.
    if (!current || FAILED(current.As(&engine)) || !engine) return;
    helper::ApplyDictionarySelection(engine.Get(), {technicalToAdd, userToAdd, technicalToRemove, userToRemove});
}

void PiloIIEInfoServerImpl::EnsureInfoServer() {
    if (!infoServer_) CreateByProgId(u"TenzoInfoStore.IEInfoServer", infoServer_);
}

namespace {

// The getter is a member pointer, so the four list methods share one path. A failed read throws,
// so it cannot be mistaken for an empty list.
DictionaryList ReadList(IIEInfoServer* server, ListGetter getter, long pageInfo) {
    Variant value;
    ThrowIfFailed((server->*getter)(pageInfo, &value));
    return VariantToStringList(value);
}

}  // namespace

DictionaryList PiloIIEInfoServerImpl::TechnicalDictionariesToAdd(long pageInfo) {
    EnsureInfoServer();
    return ReadList(infoServer_.Get(), &IIEInfoServer::GetTechnicalDictionariesToAdd, pageInfo);
}

DictionaryList PiloIIEInfoServerImpl::UserDictionariesToAdd(long pageInfo) {
    EnsureInfoServer();
    return ReadList(infoServer_.Get(), &IIEInfoServer::GetUserDictionariesToAdd, pageInfo);
}

DictionaryList PiloIIEInfoServerImpl::TechnicalDictionariesToRemove(long pageInfo) {
    EnsureInfoServer();
    return ReadList(infoServer_.Get(), &IIEInfoServer::GetTechnicalDictionariesToRemove, pageInfo);
}

DictionaryList PiloIIEInfoServerImpl::UserDictionariesToRemove(long pageInfo) {
    EnsureInfoServer();
    return ReadList(infoServer_.Get(), &IIEInfoServer::GetUserDictionariesToRemove, pageInfo);
}

ComPtr<ITranslationEngine3> CreateHTMLTranslationEngine(std::string_view enginePair, long pageInfo) {
    try {
        MyXlator xlator;
        // The pair's name arrives as bytes in code page 932, Japanese Shift-JIS.
        xlator.enginePair = ToWide(enginePair, 932);
        xlator.SetEnginePair(xlator.enginePair);
        // Zero means there is no page information: the info server is then not created and the
        // engine keeps its dictionaries.
        if (pageInfo != 0) {
            // All four lists are read before anything is applied, so a failed read leaves the
            // dictionary selection untouched.
            const DictionaryList technicalToAdd = xlator.TechnicalDictionariesToAdd(pageInfo);
            const DictionaryList userToAdd = xlator.UserDictionariesToAdd(pageInfo);
            const DictionaryList technicalToRemove = xlator.TechnicalDictionariesToRemove(pageInfo);
            const DictionaryList userToRemove = xlator.UserDictionariesToRemove(pageInfo);
            xlator.ApplyDictionarySelection(technicalToAdd, userToAdd, technicalToRemove, userToRemove);
        }
        const ComPtr<IDispatch> current = xlator.CurrentEngine();
        if (!current || FAILED(current.As(&xlator.engine)) || !xlator.engine) throw E_OUTOFMEMORY;
        const ComPtr<ITranslationPreferences2> preferences = PreferencesOf(xlator.engine.Get());
        ThrowIfFailed(preferences->put_Preference(Bstr(u"HTML").Get(), Bstr(u"1").Get()));
        // The changed preferences are handed back explicitly, so the setting does not depend on
        // get_Preferences having given out the engine's live object.
        ThrowIfFailed(xlator.engine->put_Preferences(preferences.Get()));
        // Returning the member copies the pointer, so the engine stays referenced when xlator is
        // destroyed.
        return xlator.engine;
    } catch (...) {
        // Callers have one type to catch; the HRESULT that caused the failure is dropped here.
        throw CannotStartEngineException{};
    }
}

}  // namespace mv::webproxy
