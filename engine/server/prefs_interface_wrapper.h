#pragma once
// Reads any client's preferences object through ITranslationPreferences2, or
// through the older ITranslationPreferences when that is all it offers.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv {

class PrefsInterfaceWrapper {
public:
    explicit PrefsInterfaceWrapper(IUnknown* preferences);

    // Every name, in the object's order. Throws the HRESULT of a failing call,
    // and E_NOINTERFACE when the object has neither interface.
    std::vector<std::u16string> GetPreferenceTags() const;
    // The value (empty for a null or empty one). Every failure, E_INVALIDARG
    // for an unset name included, is thrown.
    std::u16string GetPreferenceOrThrow(const std::u16string& name) const;
    // The value read as a decimal number with atoi rules, true when non-zero;
    // an unset or empty value is false.
    bool GetBoolPreference(const std::u16string& name) const;
    // The value, or an empty string when the name is unset; other failures
    // are thrown.
    std::u16string GetPreferenceOrEmpty(const std::u16string& name) const;
    // Stores the value; a failure is thrown as its HRESULT, E_NOINTERFACE
    // when the object has neither interface.
    void SetPreference(const std::u16string& name, const std::u16string& value) const;

    // The kind of a dictionary name: the preferences object's own answer
    // when it offers ITranslationPreferences2 (a failure is thrown as its
    // HRESULT), else the extension of the name's last component, in any
    // case: ".SD"; ".TD"; ".MVU" or ".DIC"; ".TMA".
    bool IsSystemDictionaryFileName(const std::u16string& name) const;
    bool IsTechnicalDictionaryFileName(const std::u16string& name) const;
    bool IsUserDictionaryFileName(const std::u16string& name) const;
    bool IsTMAFileName(const std::u16string& name) const;
    // An ANSI name.
    bool IsTMAFileName(const std::string& name) const;

private:
    using KindTest = HRESULT (ITranslationPreferences2::*)(BSTR, LONG*);
    bool IsKind(const std::u16string& name, KindTest test, std::initializer_list<std::string_view> extensions) const;

    ComPtr<IUnknown> object_;
    ComPtr<ITranslationPreferences2> newer_;
    ComPtr<ITranslationPreferences> older_;
};

// IsTMAFileName of a wrapper on the preferences object (may be null).
bool IsTMAFileNameWithPreferences(IUnknown* preferences, const std::string& name);

}  // namespace mv
