/*
 * Reads the numbered dictionary names from an engine's preferences and rewrites them to fit a
 * selection. The complete list is read first, its names are sorted into groups by prefix or by
 * asking the preferences, and the removals and additions are applied. The groups are then written
 * back in a fixed order, and the preferences are handed to the engine last. A failing call throws
 * its HRESULT and ends the work at that point.
 */
#include "helper/client/dictionary_selection.h"

#include <algorithm>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/codepage.h"

namespace mv::helper {
namespace {

// Success codes other than S_OK, such as S_FALSE, pass.
void ThrowIfFailed(HRESULT result) {
    if (FAILED(result)) throw static_cast<HRESULT>(result);
}

std::u16string DictionaryPreferenceName(std::size_t index) {
    return u"Dictionary_" + ToWide(std::to_string(index), CP_UTF8);
}

bool Holds(const DictionaryList& list, std::u16string_view name) {
    const std::u16string wanted = NormalizeDictionaryName(name);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::u16string& entry) { return NormalizeDictionaryName(entry) == wanted; });
}

bool Answers(HRESULT (ITranslationPreferences2::*test)(BSTR, LONG*), ITranslationPreferences2* preferences,
             const std::u16string& name) {
    LONG valid = 0;
    ThrowIfFailed((preferences->*test)(Bstr(name).Get(), &valid));
    return valid != 0;
}

}  // namespace

std::u16string NormalizeDictionaryName(std::u16string_view name) {
    std::u16string normal(name);
    for (char16_t& c : normal) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return normal;
}

DictionaryList ReadDictionaryList(ITranslationPreferences2* preferences) {
    DictionaryList names;
    // The index has no upper limit: only an empty value or a failing read ends the loop.
    for (std::size_t i = 0;; ++i) {
        Bstr value;
        ThrowIfFailed(preferences->get_Preference(Bstr(DictionaryPreferenceName(i)).Get(), value.ReleaseAndGetAddressOf()));
        if (value.Empty()) return names;
        names.emplace_back(value.View());
    }
}

void ApplyDictionarySelection(ITranslationEngine3* engine, const DictionarySelection& selection) {
    ComPtr<IDispatch> object;
    ThrowIfFailed(engine->get_Preferences(object.ReleaseAndGetAddressOf()));
    ComPtr<ITranslationPreferences2> preferences;
    if (!object || FAILED(object.As(&preferences)) || !preferences) throw E_OUTOFMEMORY;

    DictionaryList builtin, archives, user, technical;
    for (const std::u16string& name : ReadDictionaryList(preferences.Get())) {
        // The first kind that fits decides. A selection can remove only user and technical names;
        // built-in and archive names stay.
        if (NormalizeDictionaryName(name).starts_with(u"builtin://")) {
            builtin.push_back(name);
        } else if (Answers(&ITranslationPreferences2::IsTMADictionaryName, preferences.Get(), name)) {
            archives.push_back(name);
        } else if (Answers(&ITranslationPreferences2::IsUserDictionaryName, preferences.Get(), name)) {
            if (!Holds(selection.userToRemove, name)) user.push_back(name);
        } else if (Answers(&ITranslationPreferences2::IsTechnicalDictionaryName, preferences.Get(), name)) {
            if (!Holds(selection.technicalToRemove, name)) technical.push_back(name);
        }
    }
    for (const std::u16string& name : selection.technicalToAdd) {
        // Each new name goes to the front, so adding A and B to a list of C gives B, A, C. A name
        // already present keeps its place, and one that is both removed and added moves to the
        // front.
        if (!Holds(technical, name)) technical.insert(technical.begin(), name);
    }
    for (const std::u16string& name : selection.userToAdd) {
        if (!Holds(user, name)) user.insert(user.begin(), name);
    }

    DictionaryList list = archives;
    list.insert(list.end(), user.begin(), user.end());
    list.insert(list.end(), technical.begin(), technical.end());
    list.insert(list.end(), builtin.begin(), builtin.end());
    // Runs one step past the last name to write the empty value that ends the list. When five
    // names shrink to three, index 3 gets the empty value; index 4 is not touched, but reading
    // stops before it.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const std::u16string value = i < list.size() ? list[i] : std::u16string();
        ThrowIfFailed(preferences->put_Preference(Bstr(DictionaryPreferenceName(i)).Get(), Bstr(value).Get()));
    }
    ThrowIfFailed(engine->put_Preferences(preferences.Get()));
}

}  // namespace mv::helper
