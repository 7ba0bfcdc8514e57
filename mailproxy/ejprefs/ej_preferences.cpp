/*
 * Hands out one cached preferences object, created by the translation engine on first demand. A
 * mutex guards the cached pointer, which can be dropped to force a new default set or replaced by
 * a caller's object.
 */
#include "mailproxy/ejprefs/ej_preferences.h"

#include "interfaces/engine.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"

namespace mv::mail {
namespace {

// This library keeps its own copy of the COM layer, so it joins an apartment
// of its own around the activation.
class Apartment {
public:
    // CoUninitialize must balance successful joins, S_FALSE included, but not a failed one.
    // Copying is deleted because a copy would leave the apartment twice.
    Apartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~Apartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT result_;
};

HRESULT EngineDefaults(ComPtr<IDispatch>& preferences) {
    // Declared before engine, so the engine pointer is released before the apartment is left.
    Apartment apartment;
    CLSID clsid{};
    HRESULT result = CLSIDFromProgID(u"PiloEngine.TranslationEngine", &clsid);
    if (FAILED(result)) return result;
    ComPtr<ITranslationEngine3> engine;
    result = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IidOf<ITranslationEngine3>(),
                              engine.ReleaseAndGetVoidAddressOf());
    if (FAILED(result)) return result;
    result = engine->GetDefaultPreferences(preferences.ReleaseAndGetAddressOf());
    // Success without an object becomes an error, since GetPreferences calls AddRef on the result.
    if (SUCCEEDED(result) && !preferences) result = E_POINTER;
    return result;
}

}  // namespace

HRESULT EJPreferences::GetPreferences(IDispatch** preferences) {
    if (!preferences) return E_POINTER;
    *preferences = nullptr;
    try {
        // Held through the activation, so simultaneous first callers get the same object.
        std::lock_guard<std::mutex> guard(mutex_);
        if (!preferences_) {
            const HRESULT result = EngineDefaults(preferences_);
            if (FAILED(result)) return result;
        }
        *preferences = preferences_.Get();
        (*preferences)->AddRef();
        return S_OK;
    } catch (...) {
        // Exceptions must not cross the COM boundary.
        return E_FAIL;
    }
}

HRESULT EJPreferences::ResetPreferences() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Callers that already hold the old object keep it alive through their own references.
    preferences_.Reset();
    return S_OK;
}

HRESULT EJPreferences::SetPreferences(IDispatch* preferences) {
    if (!preferences) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    preferences_ = preferences;
    return S_OK;
}

HRESULT EJPreferences::get_LanguagePair(BSTR* pair) {
    if (!pair) return E_POINTER;
    *pair = SysAllocString(transpref::PairName(kPair));
    return *pair ? S_OK : E_OUTOFMEMORY;
}

}  // namespace mv::mail
