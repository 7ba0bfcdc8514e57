/*
 * Turns an engine preferences object into lists of dictionary names by asking for consecutively
 * numbered preferences. The constructor settles on one interface, and preference reads and writes
 * then go through GetPreference and SetPreference, which throw failed HRESULTs. The numbered
 * reader takes such a failure as the end of its list. The user-dictionary list is the full list
 * filtered name by name. The free functions and DictionaryMenuList use a temporary reader and keep
 * only the strings.
 */
#include "clientbase/engine/dictionary_list_prefs.h"

#include "platform/com/bstr.h"

namespace mv::client {

namespace {

Bstr Text(const std::u16string& text) { return Bstr(std::u16string_view(text)); }

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Only the name is folded, and only a to z, so the suffix must be given in upper case. The length
// test must come first because the unsigned subtraction would wrap for a shorter name. For "a.dic"
// and ".DIC" the comparison starts at name[5 - 4], the dot.
bool EndsWithFolded(const std::u16string& name, std::u16string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (Upper(name[name.size() - suffix.size() + i]) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

DictionaryListPrefs::DictionaryListPrefs(IDispatch* preferences) : object_(preferences) {
    if (!object_) return;
    newer_ = object_.As<ITranslationPreferences2>();
    if (!newer_) older_ = object_.As<ITranslationPreferences>();
}

std::u16string DictionaryListPrefs::GetPreference(const std::u16string& name) const {
    Bstr value;
    HRESULT result = E_NOINTERFACE;
    if (newer_) result = newer_->get_Preference(Text(name).Get(), value.ReleaseAndGetAddressOf());
    else if (older_) result = older_->GetPreference(Text(name).Get(), value.ReleaseAndGetAddressOf());
    if (result == E_INVALIDARG) return {};
    if (FAILED(result)) throw result;
    return value.Str();
}

void DictionaryListPrefs::SetPreference(const std::u16string& name, const std::u16string& value) const {
    HRESULT result = E_NOINTERFACE;
    if (newer_) result = newer_->put_Preference(Text(name).Get(), Text(value).Get());
    else if (older_) result = older_->SetPreference(Text(name).Get(), Text(value).Get());
    if (FAILED(result)) throw result;
}

std::vector<std::u16string> DictionaryListPrefs::ReadNumbered(const std::u16string& prefix) const {
    std::vector<std::u16string> values;
    if (!object_) return values;
    for (int i = 0;; ++i) {
        std::u16string value;
        try {
            const std::string number = std::to_string(i);
            value = GetPreference(prefix + std::u16string(number.begin(), number.end()));
        } catch (HRESULT) {
            // Names read so far are kept. An object with neither interface throws E_NOINTERFACE at
            // number 0 and so gives an empty list.
            break;
        }
        if (value.empty()) break;
        values.push_back(std::move(value));
    }
    return values;
}

void DictionaryListPrefs::WriteNumbered(const std::u16string& prefix, const std::vector<std::u16string>& values) const {
    auto name = [&](std::size_t i) {
        const std::string number = std::to_string(i);
        return prefix + std::u16string(number.begin(), number.end());
    };
    for (std::size_t i = 0; i < values.size(); ++i) SetPreference(name(i), values[i]);
    // Higher numbers left from a longer list are not cleared: writing two values over five leaves
    // numbers 3 and 4, but the empty value at 2 stops ReadNumbered before them. For the same
    // reason an empty element inside values cuts the list short when it is read back.
    SetPreference(name(values.size()), u"");
}

std::vector<std::u16string> DictionaryListPrefs::ReadDictionaryList() const { return ReadNumbered(u"Dictionary_"); }

std::vector<std::u16string> DictionaryListPrefs::ReadUserDictionaryList() const {
    std::vector<std::u16string> users;
    for (std::u16string& name : ReadDictionaryList()) {
        if (IsUserDictionaryFileName(name)) users.push_back(std::move(name));
    }
    return users;
}

bool DictionaryListPrefs::IsUserDictionaryFileName(const std::u16string& name) const {
    if (newer_) {
        LONG valid = 0;
        const HRESULT result = newer_->IsUserDictionaryName(Text(name).Get(), &valid);
        if (FAILED(result)) throw result;
        return valid != 0;
    }
    return EndsWithFolded(name, u".MVU") || EndsWithFolded(name, u".DIC");
}

std::vector<std::u16string> GetDictionaryNames(IDispatch* preferences) {
    return DictionaryListPrefs(preferences).ReadDictionaryList();
}

std::vector<std::u16string> GetUserDictionaryNames(IDispatch* preferences) {
    return DictionaryListPrefs(preferences).ReadUserDictionaryList();
}

DictionaryMenuList::DictionaryMenuList(IDispatch* preferences) : names(GetDictionaryNames(preferences)) {
    for (std::size_t i = 0; i < names.size(); ++i) indices.push_back(static_cast<int>(i));
}

}  // namespace mv::client
