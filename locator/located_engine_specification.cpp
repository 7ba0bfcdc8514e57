/*
 * Answers questions about one engine from the InstalledEngine record held by the object. The text
 * getters all go through Put, which checks the out pointer and hands over a new string.
 * GetRemoteTranslationEngine is the one method that reaches beyond the record, through COM
 * activation.
 */
#include "locator/located_engine_specification.h"

#include "platform/com/activation.h"
#include "platform/com/bstr.h"

namespace mv::locator {

namespace {

// In-process or in another process on this machine; remote servers are not among the contexts.
constexpr DWORD kAnyContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// Detach passes ownership of the string to the caller, who has to free it.
HRESULT Put(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = Bstr(std::u16string_view(text)).Detach();
    // A null BSTR stands for empty text, so null means lack of memory only when there was text to
    // copy.
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT LocatedEngineSpecification::get_FullName(BSTR* name) { return Put(engine_.fullName, name); }
HRESULT LocatedEngineSpecification::get_VersionIndependentFullName(BSTR* name) { return Put(engine_.name, name); }
HRESULT LocatedEngineSpecification::get_FamilyName(BSTR* name) { return Put(u"", name); }
HRESULT LocatedEngineSpecification::get_MajorVersionName(BSTR* name) { return Put(engine_.majorVersion, name); }
HRESULT LocatedEngineSpecification::get_DetailedVersionInfo(BSTR* info) { return Put(engine_.fullName, info); }
// The pair is put together on each call; the temporary lives until Put has copied it.
HRESULT LocatedEngineSpecification::get_LanguagePair(BSTR* pair) { return Put(engine_.LanguagePair(), pair); }
HRESULT LocatedEngineSpecification::get_SourceLanguage(BSTR* language) { return Put(engine_.sourceLanguage, language); }
HRESULT LocatedEngineSpecification::get_TargetLanguage(BSTR* language) { return Put(engine_.targetLanguage, language); }
HRESULT LocatedEngineSpecification::get_TranslationEngineProgID(BSTR* progID) {
    return Put(engine_.engineProgId, progID);
}
HRESULT LocatedEngineSpecification::get_PreferencesEditorProgID(BSTR* progID) {
    return Put(engine_.preferencesEditorProgId, progID);
}
HRESULT LocatedEngineSpecification::get_DictionaryBrowserProgID(BSTR* progID) {
    return Put(engine_.dictionaryBrowserProgId, progID);
}
HRESULT LocatedEngineSpecification::get_UserDictionaryEditorProgID(BSTR* progID) {
    return Put(engine_.userDictionaryEditorProgId, progID);
}
HRESULT LocatedEngineSpecification::get_TMAEditorProgID(BSTR* progID) { return Put(engine_.tmaEditorProgId, progID); }
HRESULT LocatedEngineSpecification::get_FuzzyMatchEditorProgID(BSTR* progID) {
    return Put(engine_.fuzzyMatchEditorProgId, progID);
}

// Resolves the ProgID on each call and keeps no engine, so two calls give two activations. The out
// pointer is cleared before the lookup, so the caller sees null when the ProgID is not registered,
// along with the lookup's own error code.
HRESULT LocatedEngineSpecification::GetRemoteTranslationEngine(IDispatch** engine) {
    if (!engine) return E_POINTER;
    *engine = nullptr;
    CLSID clsid{};
    const HRESULT found = CLSIDFromProgID(engine_.engineProgId.c_str(), &clsid);
    if (FAILED(found)) return found;
    // Asks for IDispatch, so the engine comes back late-bound; the reference belongs to the
    // caller.
    return CoCreateInstance(clsid, nullptr, kAnyContext, IidOf<IDispatch>(), reinterpret_cast<void**>(engine));
}

}  // namespace mv::locator
