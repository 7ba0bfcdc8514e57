/*
 * Answers questions about the engine with texts taken from its build. Each text getter hands
 * narrow text to AnsiText, which widens it and allocates a new string that the caller must free;
 * nothing is cached between calls. The last method gives out the engine that was passed in at
 * construction.
 */
#include "engine/server/translation_engine_specification.h"

#include <string>

#include "engine/server/engine_identity.h"
#include "engine/server/engine_version.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// Refuses a null out pointer, so the getters need no check of their own. The text is read in the
// system's ANSI code page. An empty text still gives an allocated string, so a null result means
// only that memory ran out.
HRESULT AnsiText(const std::string& text, BSTR* out) {
    if (!out) return E_POINTER;
    const std::u16string wide = ToWide(text, CP_ACP);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT TranslationEngineSpecification::get_FullName(BSTR* name) { return AnsiText(engine_line::kFullName, name); }

HRESULT TranslationEngineSpecification::get_VersionIndependentFullName(BSTR* name) {
    return AnsiText(engine_line::kVersionIndependentFullName, name);
}

HRESULT TranslationEngineSpecification::get_FamilyName(BSTR* name) { return AnsiText(engine_line::kFamilyName, name); }

HRESULT TranslationEngineSpecification::get_MajorVersionName(BSTR* name) {
    return AnsiText(engine_line::kMajorVersionName, name);
}

// Gives the form "name [version] [build date]". The parts are joined while still narrow, so one
// conversion covers them all.
HRESULT TranslationEngineSpecification::get_DetailedVersionInfo(BSTR* info) {
    return AnsiText(std::string(engine_line::kVersionIndependentFullName) + " [" + EngineVersionString() + "]" + " [" +
                        EngineBuildDate() + "]",
                    info);
}

HRESULT TranslationEngineSpecification::get_LanguagePair(BSTR* pair) {
    return AnsiText(engine_line::kLanguagePair, pair);
}

HRESULT TranslationEngineSpecification::get_SourceLanguage(BSTR* language) {
    return AnsiText(engine_line::kSourceLanguage, language);
}

HRESULT TranslationEngineSpecification::get_TargetLanguage(BSTR* language) {
    return AnsiText(engine_line::kTargetLanguage, language);
}

HRESULT TranslationEngineSpecification::get_TranslationEngineProgID(BSTR* progID) {
    return AnsiText(engine_line::kEngineProgIdText, progID);
}

HRESULT TranslationEngineSpecification::get_PreferencesEditorProgID(BSTR* progID) {
    return AnsiText(engine_line::kPreferencesEditorProgId, progID);
}

HRESULT TranslationEngineSpecification::get_DictionaryBrowserProgID(BSTR* progID) {
    return AnsiText(engine_line::kDictionaryBrowserProgId, progID);
}

HRESULT TranslationEngineSpecification::get_UserDictionaryEditorProgID(BSTR* progID) {
    return AnsiText(engine_line::kUserDictionaryEditorProgId, progID);
}

HRESULT TranslationEngineSpecification::get_TMAEditorProgID(BSTR* progID) {
    return AnsiText(engine_line::kTMAEditorProgId, progID);
}

HRESULT TranslationEngineSpecification::get_FuzzyMatchEditorProgID(BSTR* progID) {
    return AnsiText(engine_line::kFuzzyMatchEditorProgId, progID);
}

// The caller receives the pointer through CopyTo, and engine_ keeps its own for later calls.
HRESULT TranslationEngineSpecification::GetRemoteTranslationEngine(IDispatch** engine) {
    if (!engine) return E_POINTER;
    return engine_.CopyTo(engine);
}

}  // namespace mv
