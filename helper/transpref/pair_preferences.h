#pragma once
// The add-in line's pair preference objects keep the display names of their
// pair's technical and user dictionaries under HKEY_CURRENT_USER
// "Software\Merovance\TenzoPreferences\<EJPreferences|JEPreferences>".
// "PiloEJTransPref.EJPreferences" is the mail proxy's component
// (mailproxy/ejprefs), which serves these lists through the functions
// below; "PiloJETransPref.JEPreferences" is here.

#include <mutex>
#include <string>
#include <vector>

#include "interfaces/ejprefs.h"
#include "interfaces/ejprefs_dispatch.h"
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

// The members of IPiloTransPrefDictionaries over a pair's stored lists,
// shared by both pair preference objects.
const char16_t* PairName(PairKind kind);
HRESULT GetDictionaryLists(PairKind kind, bool user, VARIANT* displayNames, VARIANT* names);
HRESULT SetDictionaryLists(PairKind kind, bool user, const VARIANT& displayNames, const VARIANT& names);
HRESULT AddUserDictionaryName(PairKind kind, BSTR displayName, BSTR name);
HRESULT RemoveUserDictionaryName(PairKind kind, BSTR name);
HRESULT DictionaryCount(PairKind kind, bool user, LONG* count);

// "PiloJETransPref.JEPreferences": the translation preferences are the
// defaults of the Japanese-to-English engine
// "PiloJETransEngine.TranslationEngine", or those a client handed in.
class JEPreferences final
    : public ComObject<atl::DispatchImpl<IPiloTransPreferences>, atl::DispatchImpl<IPiloTransPrefDictionaries>> {
public:
    HRESULT QueryInterface(REFIID riid, void** out) override;

    HRESULT GetTranslationPreferences(IDispatch** translationPreferences) override;
    HRESULT get_LanguagePair(BSTR* pair) override;

    HRESULT Reload() override { return S_OK; }
    HRESULT SetTechnicalDictionaries(VARIANT displayNames, VARIANT names) override {
        return SetDictionaryLists(PairKind::JapaneseToEnglish, false, displayNames, names);
    }
    HRESULT SetUserDictionaries(VARIANT displayNames, VARIANT names) override {
        return SetDictionaryLists(PairKind::JapaneseToEnglish, true, displayNames, names);
    }
    HRESULT AddUserDictionary(BSTR displayName, BSTR name) override {
        return AddUserDictionaryName(PairKind::JapaneseToEnglish, displayName, name);
    }
    HRESULT RemoveUserDictionary(BSTR name) override {
        return RemoveUserDictionaryName(PairKind::JapaneseToEnglish, name);
    }
    HRESULT GetTechnicalDictionaries(VARIANT* displayNames, VARIANT* names) override {
        return GetDictionaryLists(PairKind::JapaneseToEnglish, false, displayNames, names);
    }
    HRESULT GetUserDictionaries(VARIANT* displayNames, VARIANT* names) override {
        return GetDictionaryLists(PairKind::JapaneseToEnglish, true, displayNames, names);
    }
    HRESULT get_TechnicalDictionaryCount(LONG* count) override {
        return DictionaryCount(PairKind::JapaneseToEnglish, false, count);
    }
    HRESULT get_UserDictionaryCount(LONG* count) override {
        return DictionaryCount(PairKind::JapaneseToEnglish, true, count);
    }
    HRESULT GetPreferences(IDispatch** preferences) override;
    HRESULT ResetPreferences() override;
    HRESULT SetPreferences(IDispatch* preferences) override;

private:
    std::mutex mutex_;
    ComPtr<IDispatch> preferences_;  // handed in by a client, else none
};

// The class object of JEPreferences; CLASS_E_CLASSNOTAVAILABLE for others.
HRESULT GetPairPreferencesClassObject(REFCLSID clsid, REFIID riid, void** object);
// Applies (removes) the JE registry script with the library's path for "%MODULE%".
HRESULT RegisterPairPreferencesServer(const std::u16string& modulePath);
HRESULT UnregisterPairPreferencesServer(const std::u16string& modulePath);

}  // namespace mv::transpref
