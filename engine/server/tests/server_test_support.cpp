/*
 * Lets tests read a preferences object as a plain map and call a COM object's members by name. The
 * first helper asks for the newer preferences interface, lists the tags and fetches each value,
 * and reports trouble as test failures. The second turns the name into a dispatch id and invokes
 * it, and hands any failure back as the HRESULT.
 */
#include "engine/server/tests/server_test_support.h"

#include <algorithm>

#include "engine/base/string_conversions.h"
#include "platform/com/com_ptr.h"

namespace mv::testing {

std::map<std::u16string, std::u16string> ReadPreferences(IDispatch* preferences) {
    std::map<std::u16string, std::u16string> values;
    ComPtr<ITranslationPreferences2> prefs = ComPtr<IDispatch>(preferences).As<ITranslationPreferences2>();
    if (!prefs) {
        ADD_FAILURE() << "not a preferences object";
        return values;
    }
    Variant tags;
    EXPECT_EQ(S_OK, prefs->get_PreferenceTags(&tags));
    for (const std::u16string& name : SafeArrayToWideStrings(tags)) {
        Bstr key{std::u16string_view(name)};
        Bstr value;
        EXPECT_EQ(S_OK, prefs->get_Preference(key.Get(), value.ReleaseAndGetAddressOf()));
        values[name] = value.Str();
    }
    return values;
}

// The arguments are taken by value because they are reversed in place; the caller's own vector
// keeps its order. An unknown name returns before anything is invoked, so the result is then left
// as it was.
HRESULT InvokeByName(IDispatch* object, const char16_t* name, std::vector<Variant> arguments, Variant* result) {
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = 0;
    const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(found)) return found;
    // IDispatch takes its arguments last to first.
    std::reverse(arguments.begin(), arguments.end());
    DISPPARAMS params{arguments.empty() ? nullptr : arguments.data(), nullptr, static_cast<UINT>(arguments.size()), 0};
    return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, result, nullptr,
                          nullptr);
}

}  // namespace mv::testing
