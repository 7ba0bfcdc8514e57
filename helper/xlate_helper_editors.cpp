// XlateHelper: the user dictionaries the held engine translates with, and
// the suite's editors of user dictionaries and common preferences.

#include "helper/trans_dict_results.h"
#include "helper/xlate_helper.h"
#include "interfaces/applet.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"

namespace mv::helper {

// Takes the dictionary names from the held engine's preferences and keeps those that the list
// counts as user dictionaries. Without an engine, or when reading fails, the client gets an empty
// array and S_OK.
HRESULT XlateHelper::GetUserDictionaries(VARIANT* varDictionaries) {
    if (!varDictionaries) return E_POINTER;
    VariantInit(varDictionaries);
    std::vector<std::u16string> names;
    try {
        if (engine_) {
            ComPtr<IDispatch> preferences;
            if (SUCCEEDED(engine_->get_Preferences(preferences.ReleaseAndGetAddressOf())) && preferences) {
                const PreferencesDictionaryList list(preferences.Get());
                for (std::u16string& name : list.DictionaryNames()) {
                    // IsUserDictionary reads the name before the move empties it, so the test has
                    // to come first.
                    if (list.IsUserDictionary(name)) names.push_back(std::move(name));
                }
            }
        }
    } catch (...) {
        // A failure halfway drops the names already gathered, so a partial list is not passed off
        // as the whole one.
        names.clear();
    }
    try {
        StringsToVariantArray(names, varDictionaries);
    } catch (HRESULT failure) {
        return failure;
    }
    return S_OK;
}

namespace {

constexpr char16_t kUserDictionaryEditor[] = u"PiloTQUserDictEditor2.Application";
constexpr char16_t kPreferencesEditor[] = u"PiloTXPrefsEditor.Application";

// Turns a failing HRESULT into an exception of that type, which a member's catch (HRESULT) can
// pass on unchanged.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Starts the editor with a command; the editor's window comes forward by
// itself (no window of another process can be raised from here), so
// GetHwnd is asked only to learn that it has one.
void StartEditor(const char16_t* progId, LONG command, BSTR text) {
    CLSID clsid{};
    Check(CLSIDFromProgID(progId, &clsid));
    ComPtr<IAppletInterface2> editor;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IAppletInterface2, editor.ReleaseAndGetVoidAddressOf()));
    if (!editor) throw E_NOINTERFACE;
    Check(editor->Command(command, text));
    LONG window = 0;
    // The result is ignored: the command has already been accepted, so a failure here does not
    // make the start count as failed.
    editor->GetHwnd(&window);
}

}  // namespace

// Needs a held engine, since engine_ is used without a test; both callers check it first. They
// also call this inside their try blocks, because each failing step throws.
std::u16string XlateHelper::EngineSourceLanguage() {
    ComPtr<IDispatch> object;
    Check(engine_->get_TranslationEngineSpecification(object.ReleaseAndGetAddressOf()));
    auto specification = object ? object.As<ITranslationEngineSpecification>() : ComPtr<ITranslationEngineSpecification>();
    if (!specification) throw E_NOINTERFACE;
    Bstr language;
    Check(specification->get_SourceLanguage(language.ReleaseAndGetAddressOf()));
    return language.Str();
}

// Opens the user dictionary editor with the given text, using command 0 when the engine translates
// from English and 1 for any other source language. Failure is told through bSupport, not through
// the HRESULT.
HRESULT XlateHelper::UDEdit(BSTR bstrEditText, BSTR /*bstrDictionary*/, LONG /*hParentWnd*/, BSTR /*bstrTitle*/,
                            LONG* bSupport) {
    if (!bSupport) return E_POINTER;
    if (!engine_) return S_FALSE;
    try {
        const LONG command = EngineSourceLanguage() == u"English" ? 0 : 1;
        StartEditor(kUserDictionaryEditor, command, bstrEditText);
        *bSupport = 1;
    } catch (...) {
        // The member still returns S_OK, so error info left by the failed calls is cleared and
        // cannot be taken for that of a later call.
        SetErrorInfo(0, nullptr);
        *bSupport = 0;
    }
    return S_OK;
}

// Unlike UDEdit, a failed start is returned as a failing HRESULT with error info. The commands
// differ too: 1 for an English source, 2 otherwise.
HRESULT XlateHelper::EditCommonPreferences() {
    if (!engine_) return S_FALSE;
    constexpr char16_t kFailed[] = u"共通翻訳設定の起動に失敗しました。";
    try {
        const LONG command = EngineSourceLanguage() == u"English" ? 1 : 2;
        Bstr empty(u"");
        StartEditor(kPreferencesEditor, command, empty.Get());
        return S_OK;
    } catch (HRESULT failure) {
        return ReportError(kFailed, failure);
    } catch (...) {
        // This exception carried no HRESULT, so E_FAIL is given; ReportError's default would turn
        // into DISP_E_EXCEPTION.
        return ReportError(kFailed, E_FAIL);
    }
}

// The parent window is not used, so the results are those of EditCommonPreferences, including
// S_FALSE without an engine.
HRESULT XlateHelper::EditCommonPreferences2(LONG /*hwndParent*/) { return EditCommonPreferences(); }

}  // namespace mv::helper
