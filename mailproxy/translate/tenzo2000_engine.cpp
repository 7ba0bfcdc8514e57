#include "mailproxy/translate/tenzo2000_engine.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::mail {
namespace {

constexpr UINT kShiftJis = 932;

std::mutex& TranslateLock() {
    static std::mutex lock;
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

std::u16string FromShiftJis(const char* text, std::size_t length) {
    if (length == 0) return {};
    const int size = MultiByteToWideChar(kShiftJis, 0, text, static_cast<int>(length), nullptr, 0);
    if (size <= 0) return {};
    std::u16string wide(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(kShiftJis, 0, text, static_cast<int>(length), wide.data(), size);
    return wide;
}

std::string ToShiftJis(std::u16string_view text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(kShiftJis, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(kShiftJis, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace

bool Tenzo2000Engine::Open() {
    try {
        OpenOrThrow();
    } catch (...) {
        Close();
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

void Tenzo2000Engine::Close() {
    engine_.Reset();
    preferences_.Reset();
}

int Tenzo2000Engine::Translate(const char* source, unsigned limit, char* output) {
    std::lock_guard<std::mutex> guard(TranslateLock());
    if (!source || !output) return kMissingArgument;
    if (!engine_) return kNotOpen;
    const std::size_t length = std::strlen(source);
    if (length > limit) return kSourceTooLong;
    const Bstr text(FromShiftJis(source, length));
    Bstr translation;
    if (FAILED(engine_->TranslateOneSentence(text.Get(), translation.ReleaseAndGetAddressOf()))) return kEngineFailed;
    const std::string narrow = ToShiftJis(translation.View());
    if (narrow.size() >= limit) return kTranslationTooLong;
    std::memcpy(output, narrow.c_str(), narrow.size() + 1);
    return static_cast<int>(narrow.size());
}

void Tenzo2000Engine::SetHTMLMode(bool html) noexcept {
    try {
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
