#pragma once
// How the helper finds the engine of a language pair: its stored engine
// configurations ("<pair>-><engine name>::<version>", read once when a
// helper is made) and the add-in line's engine locator. The resolution can
// be replaced for the process (tests do).

#include <functional>
#include <string>
#include <vector>

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::helper {

// The helper's key of stored configurations, under HKEY_CURRENT_USER.
inline constexpr char kEnginePreferencesKey[] = "Software\\Merovance\\TenzoPreferences\\TranslationEnginePreferences";

// "EngineConfig_0", "EngineConfig_1", ... up to the first missing value;
// the key is made when missing. Throws E_FAIL when it can be neither opened
// nor made.
std::vector<std::string> ReadStoredEngineConfigurations();

// The engine locator could not be made; members treat it as "no engine".
struct TranslationEngineLocatorCreationError {};

// The description of one engine (add-in line). Failures are thrown as
// HRESULTs; E_NOINTERFACE when the object is no engine description.
class EngineSpecification {
public:
    EngineSpecification() = default;
    explicit EngineSpecification(ComPtr<IDispatch> object);

    bool IsEmpty() const { return !object_; }
    IDispatch* Object() const { return object_.Get(); }

    std::u16string FullName() const;
    std::u16string MajorVersionName() const;
    std::u16string LanguagePair() const;
    std::u16string SourceLanguage() const;
    std::u16string TargetLanguage() const;
    // A new engine object.
    ComPtr<IDispatch> GetRemoteTranslationEngine() const;

private:
    using Property = HRESULT (ITranslationEngineSpecification::*)(BSTR*);
    std::u16string Read(Property property) const;

    ComPtr<IDispatch> object_;
    ComPtr<ITranslationEngineSpecification> specification_;
};

// A stored configuration text: "<pair>-><engine name>::<version>"; false
// when "->" or a "::" after it is missing.
struct EngineConfiguration {
    std::string pair;
    std::string engineName;
    std::string version;  // a MajorVersionName, or "**LATEST**"
};
bool ParseEngineConfiguration(const std::string& text, EngineConfiguration& parsed);

// configurations and pair (system code page text) -> the engine's
// description, empty when nothing fits.
using SpecificationResolver =
    std::function<EngineSpecification(const std::vector<std::string>& configurations, const std::string& pair)>;

// The stored configuration of the pair when there is one (its version, or
// the latest), else the locator's first engine of the pair. The locator
// ("TenzoEngineLocator.Locator") is called through its dispatch interface
// by member name. Throws TranslationEngineLocatorCreationError when the
// locator cannot be made.
EngineSpecification ResolveEngineSpecification(const std::vector<std::string>& configurations,
                                               const std::string& pair);
// Replaces the resolution for the process; an empty function restores it.
void InstallSpecificationResolver(SpecificationResolver resolver);

}  // namespace mv::helper
