#pragma once
// The multilingual proxy's engine for one page translation: made through the
// engine locator, its preferences set for markup input, the user's stored
// configuration loaded, dictionaries that no longer validate dropped, and
// validated. Nothing is kept between page translations. The owner classes
// keep the proxy's engine settings in its "Translation Engine Preferences".

#include <memory>
#include <string>

#include "clientbase/appbase/registry_interface.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "platform/com/com_ptr.h"
#include "webproxy/engine/cannot_start_engine.h"

namespace mv::webproxy {

using PrefFilePtr = std::unique_ptr<client::RegistryInterface>;

// The engine settings a program of the suite keeps for itself.
class TranslationEngineOwner {
public:
    virtual ~TranslationEngineOwner() = default;

    virtual bool SupportsLocalConfiguration() = 0;
    virtual bool GetStoreEngineConfigurationLocally() = 0;
    virtual void SetStoreEngineConfigurationLocally(bool local) = 0;
    virtual std::string GetCurrentLanguagePair() = 0;
    virtual void SetCurrentLanguagePair(const std::string& pair) = 0;
};

// The current settings over a preference file that the subclass names.
class TranslationEngineOwner_RegistryInterface : public TranslationEngineOwner {
public:
    // "CurrentLanguagePair" of CurrentSettingsFile; empty without file or value.
    std::string GetCurrentLanguagePair() override;
    void SetCurrentLanguagePair(const std::string& pair) override;
    // The file of the current settings, or null.
    virtual PrefFilePtr CurrentSettingsFile() = 0;
    // Where stored engine configurations are kept, or null.
    virtual PrefFilePtr EngineConfigurationFile() = 0;
    virtual PrefFilePtr EngineConfigurationFile2() = 0;
    virtual std::string GetCurrentEngineFullName();
    virtual void SetCurrentEngineFullName(const std::string& name);

    // Readies a new engine's preferences object: markup input on, the stored
    // configuration of this engine loaded from the place the settings choose,
    // invalid dictionaries dropped, markup input on again (a stored
    // configuration cannot switch it off), then validated. Failures are
    // thrown as HRESULTs.
    void ConfigurePreferences(const client::EngineSpecWrapper& specification, IUnknown* preferences);

private:
    std::string ReadCurrentValue(const char* name);
    void WriteCurrentValue(const char* name, const std::string& text);
};

// The owner bound to the proxy's own files; made on the stack where needed.
class MyTEO : public TranslationEngineOwner_RegistryInterface {
public:
    bool SupportsLocalConfiguration() override { return true; }
    // "StoreEngineConfigurationLocally"; a missing value is written as 0.
    bool GetStoreEngineConfigurationLocally() override;
    void SetStoreEngineConfigurationLocally(bool local) override;
    PrefFilePtr CurrentSettingsFile() override { return NewProxyTranslationPrefFile(); }
    PrefFilePtr EngineConfigurationFile() override;
    PrefFilePtr EngineConfigurationFile2() override { return EngineConfigurationFile(); }
    // A new HTTPProxyTranslationPrefFile, or null.
    virtual PrefFilePtr NewProxyTranslationPrefFile();
};

// A ready engine (a reference for the caller) for the engine-configuration
// text, a language pair: the engine that the pair resolves to, else the
// default "English to Japanese" engine, whose pair is then stored as the
// current one. Every failure becomes CannotStartEngineException.
ComPtr<IDispatch> CreateEngineThroughLocator(const std::string& configuration);

// The pair to use when a request names no engine.
std::string ReadCurrentLanguagePair();

// The engine's target language: through its specification
// (ITranslationEngine3), else its TargetLanguageName (ITranslationEngine2);
// E_NOINTERFACE with neither. Failures are thrown as HRESULTs.
std::u16string EngineTargetLanguageName(IUnknown* engine);

// Drops from the "Dictionary_" list every entry whose validation fails
// (S_FALSE keeps it) and writes the rest back renumbered. Null does nothing.
void RemoveInvalidDictionaries(IUnknown* preferences);

}  // namespace mv::webproxy
