/*
 * Turns a language pair into an engine description. ResolveEngineSpecification prefers a resolver
 * installed for the process; without one, LocatorResolution parses the stored configurations and
 * asks the Locator, which calls a COM object by member name and wraps what it returns in
 * EngineSpecification objects. COM failures travel as thrown HRESULT values, so callers catch that
 * type as well as the locator's creation error. The installed resolver is the one piece of shared
 * state, and a mutex guards it.
 */
#include "helper/helper_engine_access.h"

#include <mutex>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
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

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// The add-in line's engine locator, called by member name.
class Locator {
public:
    // An unknown ProgID, a failed creation and a null object all end in the same exception, so
    // callers have a single case for a locator that is not there.
    Locator() {
        CLSID clsid{};
        if (FAILED(CLSIDFromProgID(u"TenzoEngineLocator.Locator", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                    IID_IDispatch, object_.ReleaseAndGetVoidAddressOf())) ||
            !object_)
            throw TranslationEngineLocatorCreationError{};
    }

    std::vector<std::u16string> EngineNamesForLanguagePair(const std::string& pair) {
        Variant arguments[2] = {Variant(LONG{1}), Variant(std::u16string_view(ToWide(pair, CP_ACP)))};
        return SafeArrayToStringVector(Call(u"EngineNamesForLanguagePair", arguments, 2));
    }

    EngineSpecification EngineSpecificationByName(const std::string& name) {
        Variant arguments[1] = {Variant(std::u16string_view(ToWide(name, CP_ACP)))};
        Variant result = Call(u"EngineSpecificationByName", arguments, 1);
        return EngineSpecification(ObjectOf(result));
    }

    std::vector<EngineSpecification> EngineSpecifications(const std::string& name) {
        Variant arguments[1] = {Variant(std::u16string_view(ToWide(name, CP_ACP)))};
        const Variant result = Call(u"EngineSpecifications", arguments, 1);
        if (!(V_VT(&result) & VT_ARRAY) || !V_ARRAY(&result)) throw E_INVALIDARG;
        SAFEARRAY* array = V_ARRAY(&result);
        // Both bounds are inclusive and the lower one need not be 0. An empty array has upper =
        // lower - 1, so the loop is skipped and the result is an empty list.
        LONG lower = 0, upper = -1;
        Check(SafeArrayGetLBound(array, 1, &lower));
        Check(SafeArrayGetUBound(array, 1, &upper));
        std::vector<EngineSpecification> found;
        for (LONG i = lower; i <= upper; ++i) {
            Variant element;
            VARTYPE type = VT_EMPTY;
            Check(SafeArrayGetVartype(array, &type));
            if (type == VT_VARIANT) {
                Check(SafeArrayGetElement(array, &i, &element));
            } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
                IUnknown* object = nullptr;
                Check(SafeArrayGetElement(array, &i, &object));
                // SafeArrayGetElement adds a reference for the caller, and storing the pointer
                // passes that reference to the variant. VT_UNKNOWN fits both kinds of element,
                // since ObjectOf queries for IDispatch afterwards.
                V_VT(&element) = VT_UNKNOWN;
                V_UNKNOWN(&element) = object;
            } else {
                throw DISP_E_BADVARTYPE;
            }
            found.emplace_back(ObjectOf(element));
        }
        return found;
    }

private:
    // Arguments are given last first, as Invoke takes them.
    Variant Call(const char16_t* member, Variant* arguments, UINT count) {
        std::u16string name(member);
        LPOLESTR names[1] = {name.data()};
        DISPID id = DISPID_UNKNOWN;
        Check(object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
        DISPPARAMS parameters{arguments, nullptr, count, 0};
        Variant result;
        Check(object_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr));
        return result;
    }

    static ComPtr<IDispatch> ObjectOf(const VARIANT& value) {
        ComPtr<IDispatch> object;
        // The union holds the same pointer for both types, and IDispatch derives from IUnknown, so
        // V_UNKNOWN reads either. A null pointer or a failed query gives an empty result, not an
        // exception.
        if ((V_VT(&value) == VT_DISPATCH || V_VT(&value) == VT_UNKNOWN) && V_UNKNOWN(&value))
            V_UNKNOWN(&value)->QueryInterface(IID_IDispatch, object.ReleaseAndGetVoidAddressOf());
        return object;
    }

    ComPtr<IDispatch> object_;
};

// The locator is created before the configurations are looked at, so its creation error is thrown
// even when no configuration fits the pair.
EngineSpecification LocatorResolution(const std::vector<std::string>& configurations, const std::string& pair) {
    Locator locator;
    for (const std::string& text : configurations) {
        EngineConfiguration configuration;
        if (!ParseEngineConfiguration(text, configuration) || configuration.pair != pair) continue;
        if (configuration.version == "**LATEST**") return locator.EngineSpecificationByName(configuration.engineName);
        for (EngineSpecification& specification : locator.EngineSpecifications(configuration.engineName)) {
            if (!specification.IsEmpty() && ToNarrow(specification.MajorVersionName(), CP_ACP) == configuration.version)
                return specification;
        }
        // The first configuration of the pair is decisive: when the locator does not offer its
        // version, the answer is empty and the pair's other engines are not tried.
        return {};
    }
    const std::vector<std::u16string> names = locator.EngineNamesForLanguagePair(pair);
    if (names.empty()) return {};
    return locator.EngineSpecificationByName(ToNarrow(names.front(), CP_ACP));
}

}  // namespace

// parsed is written after both separators are found, so a failure leaves it unchanged. The search
// for "::" starts behind the arrow and takes the first hit: "A-B->Name::7::1" gives pair "A-B",
// engine "Name" and version "7::1".
bool ParseEngineConfiguration(const std::string& text, EngineConfiguration& parsed) {
    const std::size_t arrow = text.find("->");
    if (arrow == std::string::npos) return false;
    const std::size_t colons = text.find("::", arrow + 2);
    if (colons == std::string::npos) return false;
    parsed.pair = text.substr(0, arrow);
    parsed.engineName = text.substr(arrow + 2, colons - (arrow + 2));
    parsed.version = text.substr(colons + 2);
    return true;
}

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
        // The first query asks for the size alone. A gap ends the list: with values 0, 1 and 3
        // stored, 3 is not read.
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

// IsEmpty looks at object_, not specification_: an object without the engine interface counts as
// not empty, yet reading its properties throws E_NOINTERFACE.
EngineSpecification::EngineSpecification(ComPtr<IDispatch> object) : object_(std::move(object)) {
    if (object_) specification_ = object_.As<ITranslationEngineSpecification>();
}

std::u16string EngineSpecification::Read(Property property) const {
    if (!specification_) throw E_NOINTERFACE;
    Bstr text;
    // Calls the getter through a pointer to member, so the five property readers share one path
    // for errors and string ownership.
    const HRESULT result = ((*specification_).*property)(text.ReleaseAndGetAddressOf());
    if (FAILED(result)) throw result;
    return text.Str();
}

std::u16string EngineSpecification::FullName() const { return Read(&ITranslationEngineSpecification::get_FullName); }
std::u16string EngineSpecification::MajorVersionName() const {
    return Read(&ITranslationEngineSpecification::get_MajorVersionName);
}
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
        // The function is copied under the lock and called after it is released. Otherwise a
        // resolver that called back into this function or InstallSpecificationResolver would block
        // on the mutex its own thread holds.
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
