#pragma once
// The one way translations, facets and chains read a client's preferences:
// any preferences object is accepted (one of another process, or of another
// kind, is first copied into a new object of this process), and every
// accessor copies what it needs from the object's shared decoded record.

#include <memory>
#include <string>

#include "engine/server/decore_prefs.h"
#include "engine/server/translation_settings.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv {

class TranslationPreferences;

class DecorePrefsAccess {
public:
    // Throws E_INVALIDARG for a null object, E_NOINTERFACE for one that
    // cannot be read, and the HRESULT of a failing copy.
    DecorePrefsAccess(IDispatch* preferences, IUnknown* errorInterface, bool allowNoSystemDictionary);
    ~DecorePrefsAccess();
    DecorePrefsAccess(const DecorePrefsAccess&) = delete;
    DecorePrefsAccess& operator=(const DecorePrefsAccess&) = delete;

    // Each accessor decodes the preferences when they changed since the last
    // decoding; a failed decoding has been reported and throws
    // E_ALREADY_REPORTED.
    void GetTranslationSettings(TranslationSettings& settings) const;
    // The distinct dictionaries and archives: mangled names and numbers.
    void GetDictionaryNames(std::vector<std::string>& names, std::vector<std::uint32_t>& numbers) const;
    bool IsHTML() const;
    bool IsSGML() const;
    std::u16string GetHTMLBaseURL() const;
    // "file:///" + the catalog file of the preferred SGML document type, or
    // empty when the catalog does not list it.
    std::string GetSGMLDocTypeFileURL() const;
    bool HandleInputEMailPrefixes() const;

    // The object used: the caller's own when it lives in this process.
    IDispatch* Preferences() const;

private:
    std::shared_ptr<const DecorePrefs> Record() const;

    ComPtr<TranslationPreferences> preferences_;
    ComPtr<IUnknown> errorInterface_;
    bool allowNoSystemDictionary_;
};

}  // namespace mv
