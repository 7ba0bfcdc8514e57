/*
 * Gives callers the decoded values of a preferences object. The constructor settles on an object
 * of this process, and each accessor then asks that object for its cached record through Record,
 * passing the same error interface and system dictionary flag. The shared pointer keeps a record
 * alive while values are copied out of it. Decoding therefore happens inside an accessor call, not
 * in the constructor.
 */
#include "engine/server/decore_prefs_access.h"

#include <cstdlib>

#include "engine/server/dictionary_loading.h"
#include "engine/server/prefs_interface_wrapper.h"
#include "engine/server/sgml_catalog.h"
#include "engine/server/translation_preferences.h"
#include "platform/win32/codepage.h"

namespace mv {

DecorePrefsAccess::DecorePrefsAccess(IDispatch* preferences, IUnknown* errorInterface, bool allowNoSystemDictionary)
    : errorInterface_(errorInterface), allowNoSystemDictionary_(allowNoSystemDictionary) {
    if (!preferences) throw E_INVALIDARG;
    // Objects of this process are used as they are; any other is copied, so
    // that its decoded record lives here.
    preferences_ = TranslationPreferences::FromInterface(preferences);
    if (preferences_) return;
    ComPtr<TranslationPreferences> copy = MakeComObject<TranslationPreferences>();
    const HRESULT result = copy->MergeInPreferences(preferences);
    // The member is set only after a successful merge, so a partly filled copy is never used.
    if (FAILED(result)) throw result;
    preferences_ = copy;
}

// Defined here because the header only declares TranslationPreferences, and releasing it needs the
// complete type.
DecorePrefsAccess::~DecorePrefsAccess() {
    errorInterface_ = nullptr;
    preferences_ = nullptr;
}

IDispatch* DecorePrefsAccess::Preferences() const { return preferences_->AsDispatch(); }

std::shared_ptr<const DecorePrefs> DecorePrefsAccess::Record() const {
    return preferences_->CachedDecorePrefs(errorInterface_.Get(), allowNoSystemDictionary_);
}

void DecorePrefsAccess::GetTranslationSettings(TranslationSettings& settings) const { settings = Record()->settings; }

void DecorePrefsAccess::GetDictionaryNames(std::vector<std::string>& names,
                                           std::vector<std::uint32_t>& numbers) const {
    // One record serves both lists, so names and numbers stay parallel even if the preferences
    // change between calls.
    const auto record = Record();
    names = record->mangledNames;
    numbers = record->dictionaryNumbers;
}

bool DecorePrefsAccess::IsHTML() const { return Record()->html; }
bool DecorePrefsAccess::IsSGML() const { return Record()->sgml; }

std::u16string DecorePrefsAccess::GetHTMLBaseURL() const {
    const auto record = Record();
    return record->html ? record->htmlBaseURL : std::u16string();
}

std::string DecorePrefsAccess::GetSGMLDocTypeFileURL() const {
    const std::u16string docType = Record()->sgmlPublicDocType;
    SGMLCatalogPrefFile catalog;
    std::string path;
    if (!catalog.LookUpCatalogFile(docType, path)) return {};
    return MakeFileURL(path);
}

bool DecorePrefsAccess::HandleInputEMailPrefixes() const {
    const auto record = Record();
    if (record->sgml || record->html) return false;
    // Read from the object itself, not from the record.
    const std::u16string value =
        PrefsInterfaceWrapper(preferences_->AsDispatch()).GetPreferenceOrEmpty(u"HandleInputEMailPrefixes");
    // Unset means on, unlike a value such as "0" or non-numeric text, which atoi turns into 0 and
    // so into off.
    if (value.empty()) return true;
    return std::atoi(ToNarrow(value, CP_ACP).c_str()) != 0;
}

}  // namespace mv
