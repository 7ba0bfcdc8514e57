#include "helper/helper_engine_access.h"

#include <mutex>

#include "platform/com/bstr.h"
#include "platform/win32/registry.h"

namespace mv::helper {

namespace {

std::mutex& ResolverMutex() {
    static std::mutex mutex;
    return mutex;
}

SpecificationResolver& InstalledResolver() {
    static SpecificationResolver resolver;
    return resolver;
}

EngineSpecification LocatorResolution(const std::vector<std::string>& /*configurations*/, const std::string& /*pair*/) {
    throw TranslationEngineLocatorCreationError{};
}

}  // namespace

std::vector<std::string> ReadStoredEngineConfigurations() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kEnginePreferencesKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw E_FAIL;
    std::vector<std::string> configurations;
    for (int n = 0;; ++n) {
        const std::string name = "EngineConfig_" + std::to_string(n);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string text(size, '\0');
        if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
            ERROR_SUCCESS)
            break;
        text.resize(size);
        // The text ends at its first NUL.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        configurations.push_back(std::move(text));
    }
    RegCloseKey(key);
    return configurations;
}

EngineSpecification::EngineSpecification(ComPtr<IDispatch> object) : object_(std::move(object)) {
    if (object_) specification_ = object_.As<ITranslationEngineSpecification>();
}

std::u16string EngineSpecification::Read(Property property) const {
    if (!specification_) throw E_NOINTERFACE;
    Bstr text;
    const HRESULT result = ((*specification_).*property)(text.ReleaseAndGetAddressOf());
    if (FAILED(result)) throw result;
    return text.Str();
}

std::u16string EngineSpecification::FullName() const { return Read(&ITranslationEngineSpecification::get_FullName); }
std::u16string EngineSpecification::LanguagePair() const {
    return Read(&ITranslationEngineSpecification::get_LanguagePair);
}
std::u16string EngineSpecification::SourceLanguage() const {
    return Read(&ITranslationEngineSpecification::get_SourceLanguage);
}
std::u16string EngineSpecification::TargetLanguage() const {
    return Read(&ITranslationEngineSpecification::get_TargetLanguage);
}

ComPtr<IDispatch> EngineSpecification::GetRemoteTranslationEngine() const {
    if (!specification_) throw E_NOINTERFACE;
    ComPtr<IDispatch> engine;
    const HRESULT result = specification_->GetRemoteTranslationEngine(engine.ReleaseAndGetAddressOf());
    if (FAILED(result)) throw result;
    return engine;
}

EngineSpecification ResolveEngineSpecification(const std::vector<std::string>& configurations,
                                               const std::string& pair) {
    SpecificationResolver resolver;
    {
        std::lock_guard guard(ResolverMutex());
        resolver = InstalledResolver();
    }
    if (resolver) return resolver(configurations, pair);
    return LocatorResolution(configurations, pair);
}

void InstallSpecificationResolver(SpecificationResolver resolver) {
    std::lock_guard guard(ResolverMutex());
    InstalledResolver() = std::move(resolver);
}

}  // namespace mv::helper
