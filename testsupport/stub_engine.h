/*
 * Gives tests base classes for COM doubles of the translation engine and its preferences, plus one
 * preferences class that really stores values. The two stub classes fail each call without
 * touching the out parameters, so a caller has to check the HRESULT before reading a result. The
 * engine stub hands out no preferences of its own: a double whose test reads them has to override
 * get_Preferences and supply an object, for which the storing class can serve.
 */
#pragma once
// A do-nothing translation engine and preferences.
// A test's double derives from it and overrides only the members its test
// drives; every other member answers E_NOTIMPL. Header only: the interfaces
// are those of the product line the test links.

#include <map>
#include <string>

#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"

namespace mv::testing {

class StubTranslationPreferences : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences2>> {
public:
    HRESULT get_Preference(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Preference(BSTR, BSTR) override { return E_NOTIMPL; }
    HRESULT ClearPreference(BSTR) override { return E_NOTIMPL; }
    HRESULT ClearAllPreferences() override { return E_NOTIMPL; }
    HRESULT get_PreferenceTags(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ChangeCount(UINT*) override { return E_NOTIMPL; }
    HRESULT IncrementChangeCount() override { return E_NOTIMPL; }
    HRESULT Clone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT MergeInPreferences(IDispatch*) override { return E_NOTIMPL; }
    HRESULT Validate(IDispatch*) override { return E_NOTIMPL; }
    HRESULT ValidateDictionary(BSTR, IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_DictionarySuffixes(VARIANT*) override { return E_NOTIMPL; }
    HRESULT IsSystemDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsTechnicalDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsUserDictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
    HRESULT IsTMADictionaryName(BSTR, LONG*) override { return E_NOTIMPL; }
};

// Keeps every preference put; one never put answers E_INVALIDARG.
class StoredTranslationPreferences : public StubTranslationPreferences {
public:
    // The match is exact, case included. A miss leaves *value unwritten; a hit gives the caller a
    // new string that it must free. Code that walks Dictionary_0, Dictionary_1 and so on can take
    // the E_INVALIDARG as the end of the list.
    HRESULT get_Preference(BSTR name, BSTR* value) override {
        const auto found = values.find(std::u16string(BstrView(name)));
        if (found == values.end()) return E_INVALIDARG;
        *value = Bstr(found->second).Detach();
        return S_OK;
    }
    HRESULT put_Preference(BSTR name, BSTR value) override {
        // Putting a name again replaces its value, and an empty value still counts as stored.
        values[std::u16string(BstrView(name))] = BstrView(value);
        return S_OK;
    }

    // Public, so a test can fill or inspect it directly; ClearPreference and ClearAllPreferences
    // stay unimplemented and remove nothing. Iteration follows the text, so Dictionary_10 comes
    // before Dictionary_2.
    std::map<std::u16string, std::u16string> values;
};

class StubTranslationEngine : public atl::DispatchObject<atl::DispatchImpl<ITranslationEngine3>> {
public:
    HRESULT get_TranslationEngineSpecification(IDispatch**) override { return E_NOTIMPL; }
    HRESULT ShallowClone(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_Preferences(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_Preferences(IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_ErrorInterface(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_ErrorInterface(IDispatch*) override { return E_NOTIMPL; }
    HRESULT GetDefaultPreferences(IDispatch**) override { return E_NOTIMPL; }
    HRESULT Translate(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT TranslateOneSentence(BSTR, BSTR*) override { return E_NOTIMPL; }
    // Fails at once without calling any of the objects passed in, so a caller that waits for a
    // progress object's Done must check this result first.
    HRESULT StartTranslation(IDispatch*, IDispatch*, IDispatch*, IDispatch*, IDispatch**) override {
        return E_NOTIMPL;
    }
};

}  // namespace mv::testing
