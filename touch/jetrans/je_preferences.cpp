/*
 * Keeps named texts in a map, with a counter that lets clients notice changes. One mutex guards
 * both, and it is held for short steps rather than across calls to other objects. Merging reads
 * the other object through its COM interface and stores through put_Preference, so merged values
 * are counted by the same rule as direct ones.
 */
#include "touch/jetrans/je_preferences.h"

#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/com/variant.h"

namespace mv::jetrans {

// An unknown name gives E_INVALIDARG and a null result. On success the caller owns the returned
// BSTR.
HRESULT JEPreferencesObject::get_Preference(BSTR prefName, BSTR* prefValue) {
    if (!prefValue) return E_POINTER;
    *prefValue = nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = values_.find(std::u16string(BstrView(prefName)));
    if (it == values_.end()) return E_INVALIDARG;
    *prefValue = Bstr(std::u16string_view(it->second)).Detach();
    return *prefValue ? S_OK : E_OUTOFMEMORY;
}

HRESULT JEPreferencesObject::put_Preference(BSTR prefName, BSTR value) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::u16string& stored = values_[std::u16string(BstrView(prefName))];
    // Storing an equal text leaves the count alone: putting "a", "a" and "b" under a new name
    // raises it by 2.
    if (stored != BstrView(value)) {
        stored = BstrView(value);
        ++changes_;
    }
    return S_OK;
}

HRESULT JEPreferencesObject::ClearPreference(BSTR prefName) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (values_.erase(std::u16string(BstrView(prefName))) > 0) ++changes_;
    return S_OK;
}

HRESULT JEPreferencesObject::ClearAllPreferences() {
    std::lock_guard<std::mutex> guard(mutex_);
    // Clearing counts as one change however many names go, and as none when the map is already
    // empty, so the test has to come before clear().
    if (!values_.empty()) ++changes_;
    values_.clear();
    return S_OK;
}

HRESULT JEPreferencesObject::get_PreferenceTags(VARIANT* prefsTagNames) {
    if (!prefsTagNames) return E_POINTER;
    std::vector<std::u16string> names;
    {
        // Names are copied under the lock and the array is built after it is released. They come
        // out in the map's sorted order.
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& [name, value] : values_) names.push_back(name);
    }
    VariantInit(prefsTagNames);
    try {
        StringsToVariantArray(names, prefsTagNames);
    } catch (HRESULT failure) {
        return failure;
    }
    return S_OK;
}

HRESULT JEPreferencesObject::get_ChangeCount(UINT* changeCount) {
    if (!changeCount) return E_POINTER;
    std::lock_guard<std::mutex> guard(mutex_);
    *changeCount = changes_;
    return S_OK;
}

HRESULT JEPreferencesObject::IncrementChangeCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++changes_;
    return S_OK;
}

HRESULT JEPreferencesObject::Clone(IDispatch** copiedPreferenceObject) {
    if (!copiedPreferenceObject) return E_POINTER;
    *copiedPreferenceObject = nullptr;
    ComPtr<JEPreferencesObject> copy = MakeComObject<JEPreferencesObject>();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Values alone are copied; the clone's own change count starts at 0. Its mutex is not
        // needed, since no other thread has the clone yet.
        copy->values_ = values_;
    }
    *copiedPreferenceObject = static_cast<atl::DispatchImpl<ITranslationPreferences2>*>(copy.Detach());
    return S_OK;
}

// Names found in both objects take the other's value, and names found here alone stay. The mutex
// must not be held here: put_Preference locks it itself, and so would the reads when an object is
// merged into itself.
HRESULT JEPreferencesObject::MergeInPreferences(IDispatch* copyFromPreferenceObject) {
    if (!copyFromPreferenceObject) return E_INVALIDARG;
    ComPtr<ITranslationPreferences2> from;
    if (FAILED(copyFromPreferenceObject->QueryInterface(IidOf<ITranslationPreferences2>(),
                                                        from.ReleaseAndGetVoidAddressOf())) ||
        !from)
        return E_NOINTERFACE;
    VARIANT tags;
    VariantInit(&tags);
    HRESULT result = from->get_PreferenceTags(&tags);
    if (FAILED(result)) return result;
    std::vector<std::u16string> names;
    try {
        names = SafeArrayToStringVector(tags);
    } catch (HRESULT failure) {
        VariantClear(&tags);
        return failure;
    }
    VariantClear(&tags);
    for (const std::u16string& name : names) {
        Bstr value;
        Bstr key(std::u16string_view{name});
        // A name that can no longer be read, for example one cleared since the listing, is
        // skipped.
        if (FAILED(from->get_Preference(key.Get(), value.ReleaseAndGetAddressOf()))) continue;
        put_Preference(key.Get(), value.Get());
    }
    return S_OK;
}

HRESULT JEPreferencesObject::get_DictionarySuffixes(VARIANT* dictionarySuffixes) {
    if (!dictionarySuffixes) return E_POINTER;
    VariantInit(dictionarySuffixes);
    try {
        StringsToVariantArray({u".words", u".tdej", u".mvuej", u".tmaej"}, dictionarySuffixes);
    } catch (HRESULT failure) {
        return failure;
    }
    return S_OK;
}

HRESULT JEPreferencesObject::HasSuffix(BSTR name, std::initializer_list<std::u16string_view> suffixes, LONG* valid) {
    if (!valid) return E_POINTER;
    // Folds ASCII capitals in a copy, so the suffixes passed in must be lower case: "Law.TDEJ"
    // matches ".tdej".
    std::u16string text(BstrView(name));
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    *valid = 0;
    // The length test comes first because the subtraction would wrap for a name shorter than the
    // suffix.
    for (std::u16string_view suffix : suffixes)
        if (text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            *valid = 1;
    return S_OK;
}

}  // namespace mv::jetrans
