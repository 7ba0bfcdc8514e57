#include "engine/server/prefs_interface_wrapper.h"

#include <cstdlib>

#include "engine/base/narrow_string_utils.h"
#include "engine/base/string_conversions.h"
#include "engine/server/dictionary_loading.h"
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

bool PrefsInterfaceWrapper::IsKind(const std::u16string& name, KindTest test,
                                   std::initializer_list<std::string_view> extensions) const {
    if (newer_) {
        Bstr text(std::u16string_view{name});
        LONG valid = 0;
        const HRESULT result = (newer_.Get()->*test)(text.Get(), &valid);
        if (FAILED(result)) throw result;
        return valid != 0;
    }
    const std::string narrow = ToNarrow(name, CP_ACP);
    const std::string_view extension = PathExtension(narrow);
    for (const std::string_view candidate : extensions)
        if (AsciiEqualNoCase(extension, candidate)) return true;
    return false;
}

bool PrefsInterfaceWrapper::IsSystemDictionaryFileName(const std::u16string& name) const {
    return IsKind(name, &ITranslationPreferences2::IsSystemDictionaryName, {".SD"});
}

bool PrefsInterfaceWrapper::IsTechnicalDictionaryFileName(const std::u16string& name) const {
    return IsKind(name, &ITranslationPreferences2::IsTechnicalDictionaryName, {".TD"});
}

bool PrefsInterfaceWrapper::IsUserDictionaryFileName(const std::u16string& name) const {
    return IsKind(name, &ITranslationPreferences2::IsUserDictionaryName, {".MVU", ".DIC"});
}

bool PrefsInterfaceWrapper::IsTMAFileName(const std::u16string& name) const {
    return IsKind(name, &ITranslationPreferences2::IsTMADictionaryName, {".TMA"});
}

bool PrefsInterfaceWrapper::IsTMAFileName(const std::string& name) const { return IsTMAFileName(ToWide(name, CP_ACP)); }

bool IsTMAFileNameWithPreferences(IUnknown* preferences, const std::string& name) {
    return PrefsInterfaceWrapper(preferences).IsTMAFileName(name);
}

}  // namespace mv
