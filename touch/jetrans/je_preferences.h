#pragma once
// The preferences object of the Japanese-to-English stand-in engine: named
// texts with a change count. The engine translates the same way whatever
// they hold; clients keep and hand them around as they do the add-in line's
// engine's preferences.

#include <map>
#include <mutex>
#include <string>

#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::jetrans {

class JEPreferencesObject final : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences2>> {
public:
    HRESULT get_Preference(BSTR prefName, BSTR* prefValue) override;
    HRESULT put_Preference(BSTR prefName, BSTR value) override;
    HRESULT ClearPreference(BSTR prefName) override;
    HRESULT ClearAllPreferences() override;
    HRESULT get_PreferenceTags(VARIANT* prefsTagNames) override;
    HRESULT get_ChangeCount(UINT* changeCount) override;
    HRESULT IncrementChangeCount() override;
    HRESULT Clone(IDispatch** copiedPreferenceObject) override;
    HRESULT MergeInPreferences(IDispatch* copyFromPreferenceObject) override;
    HRESULT Validate(IDispatch*) override { return S_OK; }
    HRESULT ValidateDictionary(BSTR, IDispatch*) override { return S_OK; }
    HRESULT get_DictionarySuffixes(VARIANT* dictionarySuffixes) override;
    HRESULT IsSystemDictionaryName(BSTR name, LONG* valid) override { return HasSuffix(name, {u".words"}, valid); }
    HRESULT IsTechnicalDictionaryName(BSTR name, LONG* valid) override {
        return HasSuffix(name, {u".tdej", u".td"}, valid);
    }
    HRESULT IsUserDictionaryName(BSTR name, LONG* valid) override { return HasSuffix(name, {u".mvuej"}, valid); }
    HRESULT IsTMADictionaryName(BSTR name, LONG* valid) override {
        return HasSuffix(name, {u".tmaej", u".tma"}, valid);
    }

private:
    static HRESULT HasSuffix(BSTR name, std::initializer_list<std::u16string_view> suffixes, LONG* valid);

    atl::ServerLock lock_;
    mutable std::mutex mutex_;
    std::map<std::u16string, std::u16string> values_;
    UINT changes_ = 0;
};

}  // namespace mv::jetrans
