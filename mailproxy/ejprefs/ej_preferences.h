#pragma once
// The engine preferences the mail proxy's engine translates with: the add-in
// line's engine's default preferences, made on first use and handed out as
// the same object afterwards, so that what a caller sets on it stays. The
// helper module reads the same object as the English-to-Japanese pair's
// preferences, with the pair's dictionary lists.
#include <mutex>

#include "helper/transpref/pair_preferences.h"
#include "interfaces/ejprefs_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/atl/server/server_module.h"

namespace mv::mail {

class EJPreferences final
    : public atl::DispatchObject<atl::DispatchImpl<IEJPreferences>, atl::DispatchImpl<IPiloTransPreferences>,
                                 atl::DispatchImpl<IPiloTransPrefDictionaries>> {
public:
    HRESULT GetPreferences(IDispatch** preferences) override;

    // IPiloTransPreferences
    HRESULT GetTranslationPreferences(IDispatch** preferences) override { return GetPreferences(preferences); }
    // IPiloTransPreferences and IPiloTransPrefDictionaries
    HRESULT get_LanguagePair(BSTR* pair) override;

    // IPiloTransPrefDictionaries
    HRESULT Reload() override { return S_OK; }
    HRESULT SetTechnicalDictionaries(VARIANT displayNames, VARIANT names) override {
        return transpref::SetDictionaryLists(kPair, false, displayNames, names);
    }
    HRESULT SetUserDictionaries(VARIANT displayNames, VARIANT names) override {
        return transpref::SetDictionaryLists(kPair, true, displayNames, names);
    }
    HRESULT AddUserDictionary(BSTR displayName, BSTR name) override {
        return transpref::AddUserDictionaryName(kPair, displayName, name);
    }
    HRESULT RemoveUserDictionary(BSTR name) override { return transpref::RemoveUserDictionaryName(kPair, name); }
    HRESULT GetTechnicalDictionaries(VARIANT* displayNames, VARIANT* names) override {
        return transpref::GetDictionaryLists(kPair, false, displayNames, names);
    }
    HRESULT GetUserDictionaries(VARIANT* displayNames, VARIANT* names) override {
        return transpref::GetDictionaryLists(kPair, true, displayNames, names);
    }
    HRESULT get_TechnicalDictionaryCount(LONG* count) override {
        return transpref::DictionaryCount(kPair, false, count);
    }
    HRESULT get_UserDictionaryCount(LONG* count) override { return transpref::DictionaryCount(kPair, true, count); }
    // The next GetPreferences makes the engine's defaults again.
    HRESULT ResetPreferences() override;
    // The preferences a client's engine translates with become the ones handed out.
    HRESULT SetPreferences(IDispatch* preferences) override;

private:
    static constexpr transpref::PairKind kPair = transpref::PairKind::EnglishToJapanese;

    atl::ServerLock lock_;
    std::mutex mutex_;
    ComPtr<IDispatch> preferences_;
};

}  // namespace mv::mail
