#pragma once
// PairPreferences: the add-in line's pair preference objects
// ("PiloEJTransPref.EJPreferences" for English to Japanese,
// "PiloJETransPref.JEPreferences" for Japanese to English). Each hands out
// the translation preferences its pair's engine should use (the engine's
// own defaults) and keeps the display names of the pair's technical and user
// dictionaries under HKEY_CURRENT_USER
// "Software\Merovance\TenzoPreferences\<EJPreferences|JEPreferences>".

#include <string>
#include <vector>

#include "interfaces/transpref.h"
#include "interfaces/transpref_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv::transpref {

enum class PairKind { EnglishToJapanese, JapaneseToEnglish };

// The display names and dictionary names of one kind, in matching order.
struct DictionaryNames {
    std::vector<std::u16string> displayNames;
    std::vector<std::u16string> names;
};

// The registry key of a pair's preferences (under HKEY_CURRENT_USER).
std::string PairPreferencesKey(PairKind kind);
// "UserDictionaries" or "TechnicalDictionaries" below it: values
// "DisplayName<N>" and "Name<N>", read up to the first missing number.
DictionaryNames ReadDictionaryNames(PairKind kind, bool user);
void WriteDictionaryNames(PairKind kind, bool user, const DictionaryNames& names);

template <PairKind Kind>
class PairPreferences final
    : public ComObject<atl::DispatchImpl<IPiloTransPreferences>, atl::DispatchImpl<IPiloTransPrefDictionaries>> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override;

    // IPiloTransPreferences
    HRESULT GetTranslationPreferences(IDispatch** translationPreferences) override;
    // IPiloTransPreferences and IPiloTransPrefDictionaries
    HRESULT get_LanguagePair(BSTR* pair) override;

    // IPiloTransPrefDictionaries
    HRESULT Reload() override { return S_OK; }
    HRESULT SetTechnicalDictionaries(VARIANT displayNames, VARIANT names) override;
    HRESULT SetUserDictionaries(VARIANT displayNames, VARIANT names) override;
    HRESULT AddUserDictionary(BSTR displayName, BSTR name) override;
    HRESULT RemoveUserDictionary(BSTR name) override;
    HRESULT GetTechnicalDictionaries(VARIANT* displayNames, VARIANT* names) override;
    HRESULT GetUserDictionaries(VARIANT* displayNames, VARIANT* names) override;
};

using EJPreferencesObject = PairPreferences<PairKind::EnglishToJapanese>;
using JEPreferencesObject = PairPreferences<PairKind::JapaneseToEnglish>;

// The class objects of both classes; CLASS_E_CLASSNOTAVAILABLE for others.
HRESULT GetPairPreferencesClassObject(REFCLSID clsid, REFIID riid, void** object);
// Applies (removes) the registry script with the library's path for "%MODULE%".
HRESULT RegisterPairPreferencesServer(const std::u16string& modulePath);
HRESULT UnregisterPairPreferencesServer(const std::u16string& modulePath);

}  // namespace mv::transpref
