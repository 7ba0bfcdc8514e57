#pragma once
// What the browsing tests share: a preferences object over a small compiled
// system dictionary and real user-dictionary files, managers made through
// the engine's finder, change watchers that record their calls, and array
// helpers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/server/dictionary_openers.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_preferences.h"
#include "engine/userdict/ud_entry.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "testsupport/temp_dir.h"

namespace mv::testing {

template <class I>
ComPtr<I> As(IUnknown* object) {
    ComPtr<I> result;
    if (object) object->QueryInterface(IidOf<I>(), result.ReleaseAndGetVoidAddressOf());
    return result;
}

// The texts of a VT_ARRAY | VT_BSTR value; fails the test for another type.
std::vector<std::u16string> Texts(const VARIANT& value);

// A watcher that records each call and then does what it is told.
class RecordingWatcher final : public atl::DispatchObject<atl::DispatchImpl<IDictionaryChangeWatcher>> {
public:
    struct Call {
        std::u16string name;
        IDispatch* oldEntry;
        IDispatch* newEntry;
    };
    std::vector<Call> calls;
    HRESULT answer = S_OK;
    bool throws = false;
    std::function<void()> during;

    HRESULT DictionaryChanged(BSTR dictionaryName, IDispatch* oldEntry, IDispatch* newEntry) override;
    IDispatch* AsDispatch() { return static_cast<DefaultDispatch*>(this); }
};

// A preferences object listing the small system dictionary and the given
// user dictionaries (plain paths), through test openers.
class BrowsingFixture : public ::testing::Test {
protected:
    BrowsingFixture();
    ~BrowsingFixture() override;

    // A user-dictionary file of the folder with these entries.
    std::string UserDictionary(const std::string& name, const std::vector<UDEntryInOSS_EX>& entries);
    ComPtr<TranslationPreferences> Preferences(const std::vector<std::string>& userDictionaries);
    // A manager made by the engine's finder over the preferences.
    ComPtr<IDispatch> Manager(TranslationPreferences* preferences);

    ApartmentScope apartment;
    TempDir dir;
    std::string systemPath;
    std::shared_ptr<DictionaryOpeners> previous;
};

// Number of entries of a user-dictionary file.
ULONG UserEntryCount(const std::string& path);

UDEntryInOSS_EX NounRecord(const std::u16string& word, const std::u16string& translation);

}  // namespace mv::testing
