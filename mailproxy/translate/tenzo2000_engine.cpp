#include "mailproxy/translate/tenzo2000_engine.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

// Translations share it; opening, closing, a reopen and a change of mode
// take it alone, so that none of them ever runs under a translation.
std::shared_mutex& EngineLock() {
    static std::shared_mutex lock;
    return lock;
}

void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw static_cast<HRESULT>(result);
}

template <class T>
void CreateByProgId(const char16_t* progId, ComPtr<T>& object) {
    CLSID clsid{};
    ThrowIfFailed(CLSIDFromProgID(progId, &clsid));
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IidOf<T>(), object.ReleaseAndGetVoidAddressOf()));
}

// The preferences object of the component, as ITranslationPreferences.
HRESULT StoredPreferences(IEJPreferences* component, ComPtr<IDispatch>& object,
                          ComPtr<ITranslationPreferences>& preferences) {
    HRESULT result = component->GetPreferences(object.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    if (!object) return E_POINTER;
    if (FAILED(object.As(&preferences)) || !preferences) return E_OUTOFMEMORY;
    return S_OK;
}

// Texts cross in the ANSI code page, UTF-8 here: every character the engine
// is given or gives back has a form in it.
std::u16string FromAnsi(const char* text, std::size_t length) { return ToWide({text, length}, CP_ACP); }

std::string ToAnsi(std::u16string_view text) { return ToNarrow(text, CP_ACP); }

}  // namespace

bool Tenzo2000Engine::Open() {
    std::unique_lock guard(EngineLock());
    try {
        OpenOrThrow();
    } catch (...) {
        CloseHeld();
        throw;
    }
    return true;
}

void Tenzo2000Engine::OpenOrThrow() {
    if (!engine_) CreateByProgId(u"PiloEngine.TranslationEngine", engine_);
    if (preferences_) return;
    CreateByProgId(u"PiloEJTransPref.EJPreferences", preferences_);
    ComPtr<IDispatch> object;
    ComPtr<ITranslationPreferences> stored;
    ThrowIfFailed(StoredPreferences(preferences_.Get(), object, stored));
    ThrowIfFailed(engine_->put_Preferences(object.Get()));
}

bool Tenzo2000Engine::ReopenEngine() {
    engine_.Reset();
    if (!preferences_) return false;
    try {
        // The preferences component keeps the settings of the pass (the HTML mode too).
        CreateByProgId(u"PiloEngine.TranslationEngine", engine_);
        ComPtr<IDispatch> object;
        ComPtr<ITranslationPreferences> stored;
        ThrowIfFailed(StoredPreferences(preferences_.Get(), object, stored));
        ThrowIfFailed(engine_->put_Preferences(object.Get()));
        return true;
    } catch (...) {
        CloseHeld();
        return false;
    }
}

void Tenzo2000Engine::Close() {
    std::unique_lock guard(EngineLock());
    CloseHeld();
}

void Tenzo2000Engine::CloseHeld() {
    engine_.Reset();
    preferences_.Reset();
}

int Tenzo2000Engine::Translate(const char* source, unsigned limit, char* output) {
    if (!source || !output) return kMissingArgument;
    const std::size_t length = std::strlen(source);
    const Bstr text(FromAnsi(source, length));
    Bstr translation;
    HRESULT result = S_OK;
    ComPtr<ITranslationEngine3> failed;
    {
        std::shared_lock guard(EngineLock());
        if (!engine_) return kNotOpen;
        if (length > limit) return kSourceTooLong;
        result = engine_->TranslateOneSentence(text.Get(), translation.ReleaseAndGetAddressOf());
        if (result == RPC_E_DISCONNECTED) failed = engine_;
    }
    if (failed) {
        // The engine's process ended under us: a fresh engine takes the text
        // over, so that the rest of the pass is translated, not reported. The
        // first caller to see it makes the new one once the translations
        // under way have returned; the others take that one.
        {
            std::unique_lock guard(EngineLock());
            if (engine_ == failed && !ReopenEngine()) return kNotOpen;
        }
        std::shared_lock guard(EngineLock());
        if (!engine_) return kNotOpen;
        result = engine_->TranslateOneSentence(text.Get(), translation.ReleaseAndGetAddressOf());
    }
    if (FAILED(result)) return kEngineFailed;
    const std::string narrow = ToAnsi(translation.View());
    if (narrow.size() >= limit) return kTranslationTooLong;
    std::memcpy(output, narrow.c_str(), narrow.size() + 1);
    return static_cast<int>(narrow.size());
}

void Tenzo2000Engine::SetHTMLMode(bool html) noexcept {
    try {
        std::unique_lock guard(EngineLock());
        if (!engine_ || !preferences_) return;
        ComPtr<IDispatch> object;
        ComPtr<ITranslationPreferences> stored;
        if (FAILED(StoredPreferences(preferences_.Get(), object, stored))) return;
        const Bstr name(u"HTML");
        const Bstr value(html ? u"1" : u"0");
        if (FAILED(stored->SetPreference(name.Get(), value.Get()))) return;
        engine_->put_Preferences(object.Get());
    } catch (...) {
    }
}

}  // namespace mv::mail
