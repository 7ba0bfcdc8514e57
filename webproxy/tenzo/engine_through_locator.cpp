/*
 * Makes an engine ready for one page and keeps the settings that choose it.
 * CreateEngineThroughLocator resolves the configuration text, has an object suite make the engine,
 * and lets a MyTEO ready its preferences before the engine is returned. The preferences are
 * reached through whichever of two interfaces the object has. COM failures travel as thrown
 * HRESULTs inside the file and turn into one exception type at that function's edge. The settings
 * methods open their preference file anew for each read or write.
 */
#include "webproxy/tenzo/engine_through_locator.h"

#include <new>
#include <vector>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/engine/dictionary_list_prefs.h"
#include "clientbase/engine/engine_configurations.h"
#include "clientbase/engine/persist_stream_registry.h"
#include "clientbase/engine/translation_engine_object_suite.h"
#include "interfaces/engine.h"
#include "platform/com/bstr.h"
#include "webproxy/prefs/pref_key_snapshot.h"
#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

namespace mv::webproxy {
namespace {

constexpr const char* kDefaultLanguagePair = "English to Japanese";

// Only failure codes throw; S_FALSE passes as success.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// The newer preferences interface when the object has it, else the older.
struct PreferencesAccess {
    // A null object, or one with neither interface, leaves both pointers empty. That is not an
    // error yet: Set and Validate throw E_NOINTERFACE when they are called.
    explicit PreferencesAccess(IUnknown* object) {
        if (!object) return;
        if (FAILED(object->QueryInterface(IidOf<ITranslationPreferences2>(), newer.ReleaseAndGetVoidAddressOf())))
            newer.Reset();
        if (!newer &&
            FAILED(object->QueryInterface(IidOf<ITranslationPreferences>(), older.ReleaseAndGetVoidAddressOf())))
            older.Reset();
    }

    void Set(const char* name, const char* value) const {
        const Bstr nameText{std::string_view(name)};
        const Bstr valueText{std::string_view(value)};
        if (newer) return Check(newer->put_Preference(nameText.Get(), valueText.Get()));
        if (older) return Check(older->SetPreference(nameText.Get(), valueText.Get()));
        throw E_NOINTERFACE;
    }

    // Returns the result where the other methods throw, so that RemoveInvalidDictionaries can
    // judge one entry and go on to the next.
    HRESULT ValidateDictionary(const std::u16string& name) const {
        const Bstr text(name);
        if (newer) return newer->ValidateDictionary(text.Get(), nullptr);
        if (older) return older->ValidateDictionary(text.Get(), nullptr);
        return E_NOINTERFACE;
    }

    void Validate() const {
        if (newer) return Check(newer->Validate(nullptr));
        if (older) return Check(older->Validate(nullptr));
        throw E_NOINTERFACE;
    }

    void MarkupInput() const {
        Set("HTML", "1");
        Set("SGML", "1");
    }

    ComPtr<ITranslationPreferences2> newer;
    ComPtr<ITranslationPreferences> older;
};

// Gives an empty pointer for a null object or one without IDispatch; callers get no error from
// here.
ComPtr<IDispatch> AsDispatch(IUnknown* object) {
    ComPtr<IDispatch> dispatch;
    if (object) object->QueryInterface(IidOf<IDispatch>(), dispatch.ReleaseAndGetVoidAddressOf());
    return dispatch;
}

}  // namespace

std::string TranslationEngineOwner_RegistryInterface::ReadCurrentValue(const char* name) {
    std::string text;
    // The text stays empty when there is no file, so callers see the same result as for an empty
    // value.
    if (PrefFilePtr file = CurrentSettingsFile()) file->ReadString(name, text);
    return text;
}

void TranslationEngineOwner_RegistryInterface::WriteCurrentValue(const char* name, const std::string& text) {
    if (PrefFilePtr file = CurrentSettingsFile()) file->WriteString(name, text);
}

std::string TranslationEngineOwner_RegistryInterface::GetCurrentLanguagePair() {
    return ReadCurrentValue(kCurrentLanguagePairValue);
}

void TranslationEngineOwner_RegistryInterface::SetCurrentLanguagePair(const std::string& pair) {
    WriteCurrentValue(kCurrentLanguagePairValue, pair);
}

std::string TranslationEngineOwner_RegistryInterface::GetCurrentEngineFullName() {
    return ReadCurrentValue(kCurrentEngineFullNameValue);
}

void TranslationEngineOwner_RegistryInterface::SetCurrentEngineFullName(const std::string& name) {
    WriteCurrentValue(kCurrentEngineFullNameValue, name);
}

void TranslationEngineOwner_RegistryInterface::ConfigurePreferences(const client::EngineSpecWrapper& specification,
                                                                    IUnknown* preferences) {
    const PreferencesAccess access(preferences);
    // This first call also stops an object without a usable preferences interface: it throws
    // before any stored configuration is read.
    access.MarkupInput();
    HTTPProxyTranslationPrefFile local;
    client::MVPrefsFile_TranslationEnginePrefs shared;
    // Both files are constructed and the reference picks one, so both must stay in scope until the
    // load is done. EngineConfigurationFile makes the same choice separately; a change to the rule
    // belongs in both places.
    client::RegistryInterface& file =
        GetStoreEngineConfigurationLocally() ? static_cast<client::RegistryInterface&>(local) : shared;
    // Only read: the pruned dictionary list lives in this engine's preferences alone.
    client::LoadPersistStreamFromRegistry(AsDispatch(preferences).Get(), file, specification.FullNameA().c_str());
    // Dropped before Validate runs, so that the validation meets only the dictionaries that were
    // kept.
    RemoveInvalidDictionaries(preferences);
    access.MarkupInput();
    access.Validate();
}

bool MyTEO::GetStoreEngineConfigurationLocally() {
    PrefFilePtr file = NewProxyTranslationPrefFile();
    if (!file) return false;
    bool local = false;
    // When the value cannot be read, this getter writes 0 and answers false, so a mere query can
    // change the file.
    if (!file->ReadBool(kStoreEngineConfigurationLocallyValue, local)) {
        file->WriteInt(kStoreEngineConfigurationLocallyValue, 0);
        return false;
    }
    return local;
}

void MyTEO::SetStoreEngineConfigurationLocally(bool local) {
    if (PrefFilePtr file = NewProxyTranslationPrefFile()) file->WriteInt(kStoreEngineConfigurationLocallyValue, local ? 1 : 0);
}

PrefFilePtr MyTEO::EngineConfigurationFile() {
    if (GetStoreEngineConfigurationLocally()) return NewProxyTranslationPrefFile();
    return PrefFilePtr(new (std::nothrow) client::MVPrefsFile_TranslationEnginePrefs());
}

// The other MyTEO methods get the proxy's translation file through this virtual, so an override
// redirects them too. A failed allocation gives null, which callers test for; an exception from
// the constructor still passes through.
PrefFilePtr MyTEO::NewProxyTranslationPrefFile() {
    return PrefFilePtr(new (std::nothrow) HTTPProxyTranslationPrefFile());
}

ComPtr<IDispatch> CreateEngineThroughLocator(const std::string& configuration) {
    try {
        const HTTPProxyMainPrefFile server;  // makes sure the server settings' key exists
        MyTEO owner;
        client::EngineSpecWrapper specification;
        if (!configuration.empty()) specification = client::ResolveEngineSpecification(configuration);
        // Reached both for an empty text, which skips the resolving, and for a text that resolves
        // to no engine.
        if (specification.IsEmpty()) {
            specification = client::DefaultEngineForLanguagePair(kDefaultLanguagePair);
            // The stored pair is what ReadCurrentLanguagePair asks for, so later requests that
            // name no engine can find it. A pair that resolves is not stored here.
            owner.SetCurrentLanguagePair(specification.LanguagePairA());
        }
        client::TranslationEngineObjectSuite suite(specification);
        suite.GetEngine();  // makes the engine and its preferences
        const ComPtr<IDispatch> preferences = suite.GetPreferences();
        // Must come before the engine is handed out: a failure in here then leaves the caller with
        // an exception and no half-configured engine.
        owner.ConfigurePreferences(specification, preferences.Get());
        return suite.GetEngine();
    } catch (...) {
        // The catch takes the thrown HRESULTs as well as C++ exceptions; the original code is not
        // passed on.
        throw CannotStartEngineException{};
    }
}

std::string ReadCurrentLanguagePair() {
    // Read for every request that names no engine; never destroyed, as the
    // registry may be gone at exit.
    static auto* snapshot = new PrefKeySnapshot<std::string>(
        kTranslationEnginePrefsKey, [] { return MyTEO().GetCurrentLanguagePair(); });
    return snapshot->Get();
}

std::u16string EngineTargetLanguageName(IUnknown* engine) {
    if (!engine) throw E_POINTER;
    ComPtr<ITranslationEngine3> newest;
    // The interface found decides the path. Once ITranslationEngine3 is there, a later failure is
    // thrown and the older interface is not tried.
    if (SUCCEEDED(engine->QueryInterface(IidOf<ITranslationEngine3>(), newest.ReleaseAndGetVoidAddressOf())) && newest) {
        ComPtr<IDispatch> object;
        Check(newest->get_TranslationEngineSpecification(object.ReleaseAndGetAddressOf()));
        // A call can report success and still give no object, which the check above would let
        // through.
        if (!object) throw E_POINTER;
        ComPtr<ITranslationEngineSpecification> specification;
        Check(object->QueryInterface(IidOf<ITranslationEngineSpecification>(),
                                     specification.ReleaseAndGetVoidAddressOf()));
        Bstr language;
        Check(specification->get_TargetLanguage(language.ReleaseAndGetAddressOf()));
        return language.Str();
    }
    ComPtr<ITranslationEngine2> older;
    if (SUCCEEDED(engine->QueryInterface(IidOf<ITranslationEngine2>(), older.ReleaseAndGetVoidAddressOf())) && older) {
        Bstr name;
        Check(older->get_TargetLanguageName(name.ReleaseAndGetAddressOf()));
        return name.Str();
    }
    throw E_NOINTERFACE;
}

void RemoveInvalidDictionaries(IUnknown* preferences) {
    if (!preferences) return;
    const PreferencesAccess access(preferences);
    const client::DictionaryListPrefs list(AsDispatch(preferences).Get());
    std::vector<std::u16string> kept;
    // The object is asked about one name at a time, and the stored order is kept: for A, B and C
    // with B failing, "kept" holds A and C.
    for (const std::u16string& name : list.ReadDictionaryList()) {
        try {
            if (SUCCEEDED(access.ValidateDictionary(name))) kept.push_back(name);
        } catch (...) {
            // A dictionary whose check throws is dropped like one that fails it.
        }
    }
    // Written even when nothing was dropped or nothing is left. The target is the preferences
    // object, not the user's stored file.
    list.WriteNumbered(u"Dictionary_", kept);
}

}  // namespace mv::webproxy
