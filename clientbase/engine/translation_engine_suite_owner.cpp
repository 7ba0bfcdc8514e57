/*
 * Keeps a program's current engine and ties it to stored settings. The stored language pair is
 * resolved to an engine spec, a suite holds the spec and makes engine and preferences on demand,
 * and stored settings are then loaded into those preferences. The other getters lean on
 * CurrentSpecification, and EnsureEngine readies the engine before CurrentEngine or
 * CurrentPreferences hands anything out. Settings saved for the engine in use are fed back into it
 * through ReloadEngineConfiguration.
 */
#include "clientbase/engine/translation_engine_suite_owner.h"

#include <cstdio>

#include "clientbase/appbase/app_exceptions.h"
#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/engine/engine_configurations.h"
#include "clientbase/engine/engine_interface_set.h"
#include "clientbase/engine/persist_stream_registry.h"

namespace mv::client {

namespace {

// The three names below are values in the preference file; another spelling would leave earlier
// settings unread.
constexpr char kCurrentLanguagePair[] = "CurrentLanguagePair";
constexpr char kCurrentEngineFullName[] = "CurrentEngineFullName";
constexpr char kStoreEngineConfigurationLocally[] = "StoreEngineConfigurationLocally";
// Tried when no pair is stored or the stored one fails; if it is not installed,
// DefaultEngineForLanguagePair takes the locator's first pair.
constexpr char kDefaultLanguagePair[] = "English to Japanese";
constexpr int kErrorAlert = 304;

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Until a program installs its dialogs, an alert goes to standard error.
int AlertOnStandardError(int alert, const std::string& text0, const std::string&) {
    std::fprintf(stderr, "alert %d: %s\n", alert, text0.c_str());
    return 1;
}

AlertFunction& DefaultAlert() {
    static AlertFunction alert = AlertOnStandardError;
    return alert;
}

}  // namespace

std::string NoTranslationEnginesMessage() {
    switch (CurrentUILanguage()) {
        case 0:
            return "No translation engines could be found in the registry: a required component is missing or "
                   "damaged. Please re-install the translation software.";
        case 1:
            return "レジストリに翻訳エンジンが見つかりません。必要なコンポーネントが見つからないか、または壊れています。"
                   "翻訳ソフトウェアを再インストールしてください。";
        default:
            return "No se encontraron máquinas de traducción en el registro: un componente requerido falta o está "
                   "dañado. Reinstale el software de traducción.";
    }
}

// An empty function brings back the alert on standard error. An owner's own alert_ goes before
// this one.
void SetDefaultEngineAlertFunction(AlertFunction alert) {
    DefaultAlert() = alert ? std::move(alert) : AlertFunction(AlertOnStandardError);
}

TranslationEngineSuiteOwner::TranslationEngineSuiteOwner() = default;

TranslationEngineSuiteOwner::~TranslationEngineSuiteOwner() {
    // preferenceFileMade_ stays true, so a call to PreferenceFile during the release below gets
    // null rather than a new file.
    preferenceFile_.reset();
    ReleaseEngine();
    suite = TranslationEngineObjectSuite();
}

// ---------------------------------------------------------------- the pair and the engine's name

RegistryInterface* TranslationEngineSuiteOwner::PreferenceFile() {
    // The flag, not the pointer, records the attempt, so a null result is remembered too. If
    // CreatePreferenceFile throws, the flag stays false and the next call tries again.
    if (!preferenceFileMade_) {
        preferenceFile_ = CreatePreferenceFile();
        preferenceFileMade_ = true;
    }
    return preferenceFile_.get();
}

std::string TranslationEngineSuiteOwner::CurrentLanguagePair() {
    std::string pair;
    if (RegistryInterface* file = PreferenceFile()) file->ReadString(kCurrentLanguagePair, pair);
    return pair;
}

// An unchanged pair is neither written nor announced. Without a preference file the stored pair
// reads as empty, so any nonempty pair counts as a change.
void TranslationEngineSuiteOwner::SetCurrentLanguagePair(const std::string& pair) {
    if (pair == CurrentLanguagePair()) return;
    if (RegistryInterface* file = PreferenceFile()) file->WriteString(kCurrentLanguagePair, pair);
    EngineConfigurationChanged(ResolveEngineSpecification(pair));
}

std::string TranslationEngineSuiteOwner::StoredEngineFullName() {
    std::string name;
    if (RegistryInterface* file = PreferenceFile()) file->ReadString(kCurrentEngineFullName, name);
    return name;
}

void TranslationEngineSuiteOwner::SetStoredEngineFullName(const std::string& fullName) {
    if (RegistryInterface* file = PreferenceFile()) file->WriteString(kCurrentEngineFullName, fullName);
}

// Failures give an empty name, including the SilentErrorException of CurrentSpecification, which
// may already have shown its alert.
std::string TranslationEngineSuiteOwner::CurrentEngineFullName() {
    try {
        const EngineSpecWrapper spec = CurrentSpecification();
        return spec.IsEmpty() ? std::string() : spec.FullNameA();
    } catch (...) {
        return std::string();
    }
}

// ---------------------------------------------------------------- the engine spec and the engine

EngineSpecWrapper TranslationEngineSuiteOwner::CurrentSpecification() {
    if (!suite.Specification().IsEmpty()) return suite.Specification();
    if (resolutionDisabled) return EngineSpecWrapper();
    std::string pair = CurrentLanguagePair();
    bool retried = engineFailed;
    bool usedDefault = false;
    for (;;) {
        try {
            EngineSpecWrapper spec;
            if (!pair.empty()) {
                spec = ResolveEngineSpecification(pair);
            } else {
                usedDefault = true;
                spec = DefaultEngineForLanguagePair(kDefaultLanguagePair);
            }
            // The suite is filled before the pair is announced, so a handler that asks for the
            // spec gets this one rather than starting another search.
            suite = TranslationEngineObjectSuite(spec);
            SetCurrentLanguagePair(spec.LanguagePairA());  // the empty spec fails here
            return suite.Specification();
        } catch (...) {
            suite = TranslationEngineObjectSuite();
            // A stored pair that fails is emptied in the local copy, and the loop runs once more
            // with the default pair. If a stored "French to English" has no engine, the default is
            // tried, and on success SetCurrentLanguagePair stores the found pair over the old one.
            // An empty stored pair has used the default already.
            if (!retried && !usedDefault) {
                pair.clear();
                retried = true;
                continue;
            }
        }
        if (!retried) (alert_ ? alert_ : DefaultAlert())(kErrorAlert, NoTranslationEnginesMessage(), std::string());
        // The user has been told, or was told of the failure before.
        throw SilentErrorException{};
    }
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::CurrentSpecificationObject() {
    return ComPtr<IDispatch>(CurrentSpecification().Object());
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::SuiteEngine() { return suite.GetEngine(); }

// The engine must exist before CurrentPreferences is called: that method comes back here, and
// HasEngine ends the recursion. Stored settings go into the preferences object already set into
// the engine, and PreparePreferences runs last, over the loaded values.
void TranslationEngineSuiteOwner::EnsureEngine() {
    if (suite.HasEngine()) return;
    const EngineSpecWrapper spec = CurrentSpecification();
    SetStoredEngineFullName(spec.FullNameA());
    SuiteEngine();
    ComPtr<IDispatch> preferences = CurrentPreferences();
    if (applyStoredConfiguration) ReadStoredConfiguration(StoreEngineConfigurationLocally(), spec, preferences.Get());
    PreparePreferences(preferences.Get());
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::CurrentEngine() {
    EnsureEngine();
    return SuiteEngine();
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::CurrentPreferences() {
    EnsureEngine();
    return suite.GetPreferences();
}

void TranslationEngineSuiteOwner::ReleaseEngine() { suite.ReleaseEngine(); }

// An engine with the current full name is left running. An empty spec clears the suite, and
// CurrentSpecification then resolves one from the stored pair.
void TranslationEngineSuiteOwner::SetEngineSpecification(const EngineSpecWrapper& spec) {
    if (!spec.IsEmpty() && spec.FullNameA() == CurrentEngineFullName()) return;
    suite = TranslationEngineObjectSuite(spec);
    const EngineSpecWrapper current = CurrentSpecification();
    if (current.IsEmpty()) return;
    SetCurrentLanguagePair(current.LanguagePairA());
    SetStoredEngineFullName(current.FullNameA());
}

void TranslationEngineSuiteOwner::SetEngineObjects(IDispatch* engine, IDispatch* preferences,
                                                   IDispatch* specification) {
    // With the flag off, EnsureEngine loads no stored settings, not even into an engine made after
    // a later ReleaseEngine.
    if (preferences) applyStoredConfiguration = false;
    suite = TranslationEngineObjectSuite(engine, preferences, specification);
    EngineConfigurationChanged(CurrentSpecification());
}

bool TranslationEngineSuiteOwner::RefreshIfEngineNameChanged() {
    if (engineFailed) return false;
    // Starts true so that a comparison that throws counts as a change.
    bool changed = true;
    try {
        changed = CurrentEngineFullName() != StoredEngineFullName();
    } catch (...) {
    }
    if (changed) ReleaseEngine();
    return changed;
}

// Does nothing here; called after a pair change, after SetEngineObjects and after a reload.
void TranslationEngineSuiteOwner::EngineConfigurationChanged(const EngineSpecWrapper&) {}

// ---------------------------------------------------------------- stored preferences

bool TranslationEngineSuiteOwner::StoreEngineConfigurationLocally() {
    bool local = false;
    if (RegistryInterface* file = PreferenceFile()) {
        if (!file->ReadBool(kStoreEngineConfigurationLocally, local)) file->WriteInt(kStoreEngineConfigurationLocally, 0);
    }
    return local;
}

void TranslationEngineSuiteOwner::SetStoreEngineConfigurationLocally(bool local) {
    if (local == StoreEngineConfigurationLocally()) return;
    // The flag is written first because both calls below read it. Going from shared to local
    // writes 1, loads what the preference file holds for this engine, or else the defaults, and
    // saves that there: shared settings are not carried over.
    if (RegistryInterface* file = PreferenceFile()) file->WriteInt(kStoreEngineConfigurationLocally, local ? 1 : 0);
    const EngineSpecWrapper spec = CurrentSpecification();
    ComPtr<IDispatch> preferences = GetEngineConfiguration(spec);
    SetEngineConfiguration(spec, preferences.Get());
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::GetEngineConfiguration(const EngineSpecWrapper& spec) {
    return LoadEngineConfigurationFrom(StoreEngineConfigurationLocally(), spec);
}

void TranslationEngineSuiteOwner::SetEngineConfiguration(const EngineSpecWrapper& spec, IDispatch* preferences) {
    SaveEngineConfigurationTo(StoreEngineConfigurationLocally(), spec, preferences);
}

ComPtr<IDispatch> TranslationEngineSuiteOwner::LoadEngineConfigurationFrom(bool local, const EngineSpecWrapper& spec) {
    ComPtr<IDispatch> preferences;
    {
        // A throwaway engine supplies the defaults, so the current one is left alone. A missing
        // stored value then leaves those defaults in the result.
        ComPtr<IDispatch> engine = spec.GetRemoteTranslationEngine();
        preferences = EngineInterfaceSet(engine.Get()).GetDefaultPreferences();
    }
    ReadStoredConfiguration(local, spec, preferences.Get());
    return preferences;
}

template <class Use>
void TranslationEngineSuiteOwner::WithConfigurationFile(bool local, Use use) {
    if (local) {
        // Without a preference file a local read or write is skipped without an error.
        if (RegistryInterface* file = PreferenceFile()) use(*file);
    } else {
        MVPrefsFile_TranslationEnginePrefs shared;
        use(shared);
    }
}

void TranslationEngineSuiteOwner::ReadStoredConfiguration(bool local, const EngineSpecWrapper& spec,
                                                          IDispatch* preferences) {
    const std::string name = spec.FullNameA();
    WithConfigurationFile(local, [&](RegistryInterface& file) {
        LoadPersistStreamFromRegistry(preferences, file, name.c_str());
    });
}

void TranslationEngineSuiteOwner::SaveEngineConfigurationTo(bool local, const EngineSpecWrapper& spec,
                                                            IDispatch* preferences) {
    PreparePreferences(preferences);
    const std::string name = spec.FullNameA();
    WithConfigurationFile(local, [&](RegistryInterface& file) {
        SavePersistStreamToRegistry(preferences, file, name.c_str());
    });
    // Saving to the shared file while local storage is on leaves the current engine as it is,
    // since it does not read from there.
    if (name == CurrentEngineFullName() && local == StoreEngineConfigurationLocally()) ReloadEngineConfiguration();
}

void TranslationEngineSuiteOwner::ReloadEngineConfiguration() {
    ComPtr<IDispatch> current = CurrentPreferences();
    const EngineSpecWrapper spec = CurrentSpecification();
    ComPtr<IDispatch> fresh = LoadEngineConfigurationFrom(StoreEngineConfigurationLocally(), spec);
    // Stored values are merged into the object in use instead of replacing it, so whoever holds it
    // sees the change. With neither interface, E_NOINTERFACE is thrown before the engine is given
    // anything.
    if (auto newer = current.As<ITranslationPreferences2>()) {
        Check(newer->MergeInPreferences(fresh.Get()));
    } else if (auto older = current.As<ITranslationPreferences>()) {
        Check(older->MergeInPreferences(fresh.Get()));
    } else {
        throw E_NOINTERFACE;
    }
    EngineInterfaceSet(SuiteEngine().Get()).SetPreferences(current.Get());
    EngineConfigurationChanged(spec);
}

// ---------------------------------------------------------------- the preferences editor

ComPtr<IUnknown> TranslationEngineSuiteOwner::PreferencesEditorForSpecification(const EngineSpecWrapper& spec) {
    if (spec.IsEmpty()) return ComPtr<IUnknown>();
    try {
        // The returned reference keeps the editor alive after this suite is gone. The editor gets
        // the engine's own or default preferences, as a plain suite reads no stored configuration.
        TranslationEngineObjectSuite temporary(spec);
        temporary.GetEngine();
        return temporary.GetPreferencesEditor();
    } catch (const TranslationPreferencesCreationError_NotSupported&) {
        throw;
    } catch (...) {
        // Any other failure, such as an engine that cannot start, is reported as having no editor,
        // so callers meet one error type.
        throw TranslationPreferencesCreationError_NotSupported{};
    }
}

ComPtr<IUnknown> TranslationEngineSuiteOwner::CreatePreferencesEditor() {
    return PreferencesEditorForSpecification(CurrentSpecification());
}

}  // namespace mv::client
