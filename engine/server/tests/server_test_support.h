/*
 * Gives the engine server's tests simple COM objects to pass in: an error log, validation details
 * and preferences that offer only the older interface. Their state comes from constructors,
 * setters or public members, so a test can prepare or inspect it directly. Strings handed out are
 * new allocations that the caller frees, and strings received are copied. An ApartmentScope has to
 * outlive the COM objects used under it, so it is declared first.
 */
#pragma once
// Doubles and helpers shared by the engine server's tests.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/server/tenzo_connector_interface.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv::testing {

// Joins the multithreaded apartment for one test.
class ApartmentScope {
public:
    // S_FALSE, the answer when the thread has already joined this apartment, counts as success and
    // also needs its own CoUninitialize, so the destructor's call keeps the pair balanced.
    ApartmentScope() { EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    ~ApartmentScope() { CoUninitialize(); }
    // A copy would call CoUninitialize twice for one initialization.
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;
};

// A client's error object that records every LogError.
class RecordingTranslationError final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    struct Entry {
        LONG severity;
        LONG code;
        Variant arg1;
        // Kept apart from the text because an empty summary string cannot show whether the caller
        // passed a null pointer.
        bool hasSummary;
        std::u16string summary;
    };

    // When set, LogError answers this failure (after recording the call).
    HRESULT failWith = S_OK;
    std::vector<Entry> entries;

    // Of the four variant arguments only the first is recorded, so a test cannot check the others
    // through the entries.
    HRESULT LogError(LONG severityCode, LONG errorCode, VARIANT arg1, VARIANT, VARIANT, VARIANT,
                     BSTR messageSummary) override {
        entries.push_back({severityCode, errorCode, Variant(arg1), messageSummary != nullptr,
                           std::u16string(BstrView(messageSummary))});
        return failWith;
    }
};

// Validation details as user-dictionary validation passes them.
class ValidationDetails final : public atl::DispatchObject<atl::DispatchImpl<IUDValidationErrorDetails>> {
public:
    ValidationDetails(LONG field, std::u16string inflection, std::u16string misc)
        : field_(field), inflection_(std::move(inflection)), misc_(std::move(misc)) {}

    HRESULT get_FieldCode(LONG* fieldCode) override {
        *fieldCode = field_;
        return S_OK;
    }
    HRESULT put_FieldCode(LONG fieldCode) override {
        field_ = fieldCode;
        return S_OK;
    }
    // Detach gives the new string to the caller. Without it the temporary Bstr would free the
    // string at the end of the statement and leave the caller with a dangling pointer.
    HRESULT get_WhichInflection(BSTR* inflection) override {
        *inflection = Bstr(std::u16string_view(inflection_)).Detach();
        return S_OK;
    }
    HRESULT put_WhichInflection(BSTR inflection) override {
        inflection_ = std::u16string(BstrView(inflection));
        return S_OK;
    }
    HRESULT get_MiscData(BSTR* data) override {
        *data = Bstr(std::u16string_view(misc_)).Detach();
        return S_OK;
    }
    HRESULT put_MiscData(BSTR data) override {
        misc_ = std::u16string(BstrView(data));
        return S_OK;
    }
    // Answers success with a null entry, so a caller has to check the pointer as well as the
    // result. The setter accepts an entry but does not keep it.
    HRESULT get_WhichEntry(IDispatch** entry) override {
        *entry = nullptr;
        return S_OK;
    }
    HRESULT put_WhichEntry(IDispatch*) override { return S_OK; }

private:
    LONG field_;
    std::u16string inflection_;
    std::u16string misc_;
};

// A preferences object of another kind that offers only the older interface.
class OlderPreferences final : public atl::DispatchObject<atl::DispatchImpl<ITranslationPreferences>> {
public:
    // The order counts. SetPreference appends and GetPreference takes the first match, so after
    // setting "A" to "1" and then to "2" a read gives "1", and the tag list names "A" twice.
    std::vector<std::pair<std::u16string, std::u16string>> pairs;

    HRESULT GetPreference(BSTR name, BSTR* value) override {
        for (const auto& [n, v] : pairs) {
            if (n == BstrView(name)) {
                *value = Bstr(std::u16string_view(v)).Detach();
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }
    HRESULT SetPreference(BSTR name, BSTR value) override {
        pairs.emplace_back(std::u16string(BstrView(name)), std::u16string(BstrView(value)));
        return S_OK;
    }
    // There is no call for the number of tags, so a reader counts up from 0 until this fails: with
    // two pairs, 0 and 1 give names and 2 gives E_INVALIDARG.
    HRESULT GetIthPreferenceTag(INT index, BSTR* name) override {
        if (index < 0 || static_cast<std::size_t>(index) >= pairs.size()) return E_INVALIDARG;
        *name = Bstr(std::u16string_view(pairs[static_cast<std::size_t>(index)].first)).Detach();
        return S_OK;
    }
    // Everything beyond reading, writing and listing fails openly, so code that leans on more of
    // the older interface gets an error instead of a silent success.
    HRESULT ClearPreference(BSTR) override { return E_NOTIMPL; }
    HRESULT ClearAllPreferences() override { return E_NOTIMPL; }
    HRESULT IncrementChangeCount() override { return E_NOTIMPL; }
    HRESULT GetChangeCount(INT*) override { return E_NOTIMPL; }
    HRESULT Clone(IUnknown**) override { return E_NOTIMPL; }
    HRESULT MergeInPreferences(IUnknown*) override { return E_NOTIMPL; }
    HRESULT Validate(IUnknown*) override { return E_NOTIMPL; }
    HRESULT ValidateDictionary(BSTR, IUnknown*) override { return E_NOTIMPL; }
};

// The engine's preferences as a name-to-value map.
std::map<std::u16string, std::u16string> ReadPreferences(IDispatch* preferences);

// Calls a member by name through IDispatch with the given arguments (in
// order); DISPATCH_METHOD | DISPATCH_PROPERTYGET.
HRESULT InvokeByName(IDispatch* object, const char16_t* name, std::vector<Variant> arguments, Variant* result);

}  // namespace mv::testing
