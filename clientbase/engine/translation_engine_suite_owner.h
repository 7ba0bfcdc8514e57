#pragma once
// The current engine of a desktop program: the engine of the language pair
// the user chose, resolved through the stored configurations and the engine
// locator, created on first need, configured from the stored engine
// preferences and recreated when another program of the suite chose another
// engine. Nothing is cached but the suite itself: the pair, the engine's full
// name and the storage switch are read from the program's preference file
// whenever they are needed.
//
// Engine preferences are stored as the engine's preferences stream in a
// binary value named by the engine's full name, in the shared "Translation
// Engine" key or in the program's own preference file, as the program's
// "StoreEngineConfigurationLocally" says.

#include <functional>
#include <memory>
#include <string>

#include "clientbase/appbase/registry_interface.h"
#include "clientbase/engine/engine_access_errors.h"
#include "clientbase/engine/engine_chooser.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/engine/translation_engine_object_suite.h"

class QWidget;

namespace mv::client {

// The page on which the user configures the engines; here only its owner.
class ConfigureEnginesPage {
public:
    class ConfigureEnginesPageOwner : public EngineChooser_::Owner {
    public:
        virtual ~ConfigureEnginesPageOwner() = default;

        // A new preferences object of the engine, with its stored preferences.
        virtual ComPtr<IDispatch> GetEngineConfiguration(const EngineSpecWrapper& spec) = 0;
        // Stores the preferences of the engine.
        virtual void SetEngineConfiguration(const EngineSpecWrapper& spec, IDispatch* preferences) = 0;
        // Lets the user change the preferences; true when the user accepted changes.
        virtual bool EditEngineConfiguration(const EngineSpecWrapper& spec, IDispatch* preferences,
                                             QWidget* ownerWindow) = 0;
        virtual bool StoreEngineConfigurationLocally() = 0;
        virtual void SetStoreEngineConfigurationLocally(bool local) = 0;
        virtual ComPtr<IDispatch> LoadEngineConfigurationFrom(bool local, const EngineSpecWrapper& spec) = 0;
        virtual void SaveEngineConfigurationTo(bool local, const EngineSpecWrapper& spec, IDispatch* preferences) = 0;
        // Told when the engine spec or its preferences changed.
        virtual void EngineConfigurationChanged(const EngineSpecWrapper& spec) = 0;

        // Where the owner's program says the configurations are kept, for its
        // titles: -1 as StoreEngineConfigurationLocally says, 0 the shared key,
        // other values the program's own file. The framework never changes it.
        LONG configurationPlace = -1;
    };
};

// What the owner shows the user: an alert by number with its two texts;
// the answer is the button that closed it.
using AlertFunction = std::function<int(int alert, const std::string& text0, const std::string& text1)>;

class TranslationEngineSuiteOwner : public ConfigureEnginesPage::ConfigureEnginesPageOwner {
public:
    TranslationEngineSuiteOwner();
    ~TranslationEngineSuiteOwner() override;
    TranslationEngineSuiteOwner(const TranslationEngineSuiteOwner&) = delete;
    TranslationEngineSuiteOwner& operator=(const TranslationEngineSuiteOwner&) = delete;

    ComPtr<IDispatch> GetEngineConfiguration(const EngineSpecWrapper& spec) override;
    void SetEngineConfiguration(const EngineSpecWrapper& spec, IDispatch* preferences) override;
    // EngineChooser_::Owner: "CurrentLanguagePair" of the preference file;
    // empty when it or the file is missing.
    std::string CurrentLanguagePair() override;
    // A new pair is written, resolved and told to EngineConfigurationChanged;
    // the suite stays as it is.
    void SetCurrentLanguagePair(const std::string& pair) override;

    // ConfigureEnginesPageOwner. The switch is read afresh every time; a
    // missing value counts as false and is written so.
    bool StoreEngineConfigurationLocally() override;
    // Moves the current engine's stored preferences' use to the other place:
    // the preferences stored there (the engine's defaults when there are
    // none) are read, stored there and taken by the running engine.
    void SetStoreEngineConfigurationLocally(bool local) override;
    ComPtr<IDispatch> LoadEngineConfigurationFrom(bool local, const EngineSpecWrapper& spec) override;
    // Saving the current engine's preferences to the place in use makes the
    // running engine take them.
    void SaveEngineConfigurationTo(bool local, const EngineSpecWrapper& spec, IDispatch* preferences) override;
    void EngineConfigurationChanged(const EngineSpecWrapper& spec) override;

    // TranslationPreferencesCreationError_NotSupported for every failure.
    virtual ComPtr<IUnknown> CreatePreferencesEditor();
    // Loads the stored preferences into the object; missing or unreadable
    // ones leave it as it was.
    virtual void ReadStoredConfiguration(bool local, const EngineSpecWrapper& spec, IDispatch* preferences);
    // The running engine merges in its stored preferences again.
    virtual void ReloadEngineConfiguration();
    // The program's own preference file, or null.
    virtual std::unique_ptr<RegistryInterface> CreatePreferenceFile() = 0;
    // Called with preferences before they are saved, and with a new engine's
    // preferences once they are set up.
    virtual void PreparePreferences(IDispatch* preferences) = 0;
    // The engine (a reference for the caller), made and configured when needed.
    virtual ComPtr<IDispatch> CurrentEngine();
    virtual ComPtr<IDispatch> CurrentPreferences();
    virtual ComPtr<IDispatch> CurrentSpecificationObject();
    // Another engine spec (an empty one resolves anew); the same engine as
    // now keeps the running engine.
    virtual void SetEngineSpecification(const EngineSpecWrapper& spec);
    // Objects the program made itself, any of them null; given preferences
    // are never replaced by stored ones afterwards.
    virtual void SetEngineObjects(IDispatch* engine, IDispatch* preferences, IDispatch* specification);
    virtual std::string StoredEngineFullName();
    virtual void SetStoredEngineFullName(const std::string& fullName);
    // The suite's engine, without configuring it.
    virtual ComPtr<IDispatch> SuiteEngine();

    // The current engine spec, resolved on first need: the stored pair, else
    // (silently) the default pair "English to Japanese". When nothing can be
    // found, alert 304 tells the user once (only when the default pair was
    // the first try and engineFailed is clear), and SilentErrorException ends
    // the request either way.
    EngineSpecWrapper CurrentSpecification();
    void EnsureEngine();
    bool HasEngine() const { return suite.HasEngine(); }
    // Lets go of engine, preferences and editor; the engine spec stays.
    void ReleaseEngine();
    // When the stored full name differs from the current one (another
    // program chose another engine), lets go of the engine and says true.
    bool RefreshIfEngineNameChanged();
    // Empty when there is no engine spec or anything fails.
    std::string CurrentEngineFullName();
    RegistryInterface* PreferenceFile();

    // The editor of an engine spec, from a short-lived engine; null for the
    // empty spec.
    static ComPtr<IUnknown> PreferencesEditorForSpecification(const EngineSpecWrapper& spec);

    // What this owner shows; by default the process's (SetDefaultEngineAlertFunction).
    void SetAlertFunction(AlertFunction alert) { alert_ = std::move(alert); }

    // Set by the program after it reported an engine failure.
    bool engineFailed = false;
    // While set no engine is looked for; the engine spec is the empty one.
    bool resolutionDisabled = false;
    // Whether a new engine gets the stored preferences.
    bool applyStoredConfiguration = true;

protected:
    TranslationEngineObjectSuite suite;

private:
    // The program's own file (nothing without one) or the shared key.
    template <class Use>
    void WithConfigurationFile(bool local, Use use);

    std::unique_ptr<RegistryInterface> preferenceFile_;
    bool preferenceFileMade_ = false;
    AlertFunction alert_;
};

// The message of alert 304 when no engine can be found, in the current
// user-interface language.
std::string NoTranslationEnginesMessage();

// What owners show unless told otherwise: the desktop programs' application
// base installs the framework's alert dialogs; until then alerts go to
// standard error.
void SetDefaultEngineAlertFunction(AlertFunction alert);

}  // namespace mv::client
