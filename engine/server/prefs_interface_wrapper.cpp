#include "engine/server/prefs_interface_wrapper.h"

#include <cstdlib>

#include "engine/base/string_conversions.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv {

PrefsInterfaceWrapper::PrefsInterfaceWrapper(IUnknown* preferences) : object_(preferences) {
    if (!object_) return;
    newer_ = object_.As<ITranslationPreferences2>();
    if (!newer_) older_ = object_.As<ITranslationPreferences>();
}

std::vector<std::u16string> PrefsInterfaceWrapper::GetPreferenceTags() const {
    if (newer_) {
        Variant tags;
        const HRESULT result = newer_->get_PreferenceTags(&tags);
        if (FAILED(result)) throw result;
        return SafeArrayToWideStrings(tags);
    }
    if (!older_) throw E_NOINTERFACE;
    std::vector<std::u16string> names;
    for (INT index = 0;; ++index) {
        Bstr name;
        const HRESULT result = older_->GetIthPreferenceTag(index, name.ReleaseAndGetAddressOf());
        if (result == E_INVALIDARG) break;
        if (FAILED(result)) throw result;
        names.push_back(name.Str());
    }
    return names;
}

std::u16string PrefsInterfaceWrapper::GetPreferenceOrThrow(const std::u16string& name) const {
    if (!newer_ && !older_) throw E_NOINTERFACE;
    Bstr key(std::u16string_view{name});
    Bstr value;
    const HRESULT result = newer_ ? newer_->get_Preference(key.Get(), value.ReleaseAndGetAddressOf())
                                  : older_->GetPreference(key.Get(), value.ReleaseAndGetAddressOf());
    if (FAILED(result)) throw result;
    return value.Str();
}

bool PrefsInterfaceWrapper::GetBoolPreference(const std::u16string& name) const {
    return std::atoi(ToNarrow(GetPreferenceOrEmpty(name), CP_ACP).c_str()) != 0;
}

void PrefsInterfaceWrapper::SetPreference(const std::u16string& name, const std::u16string& value) const {
    if (!newer_ && !older_) throw E_NOINTERFACE;
    Bstr key(std::u16string_view{name});
    Bstr text(std::u16string_view{value});
    const HRESULT result = newer_ ? newer_->put_Preference(key.Get(), text.Get())
                                  : older_->SetPreference(key.Get(), text.Get());
    if (FAILED(result)) throw result;
}

std::u16string PrefsInterfaceWrapper::GetPreferenceOrEmpty(const std::u16string& name) const {
    try {
        return GetPreferenceOrThrow(name);
    } catch (HRESULT result) {
        if (result == E_INVALIDARG) return {};
        throw;
    }
}

}  // namespace mv
