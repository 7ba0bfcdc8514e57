/*
 * Lets preferences tests work with small text files in a temporary folder in place of real
 * dictionaries, and lets them check how often each path is opened. The fixture writes a built-in
 * dictionary, installs the counting openers and puts the previous openers back when it is
 * destroyed. A test writes further dictionaries, names them through preferences, then looks at
 * values, open counts or recorded error codes. One mutex guards the counts inside the openers, so
 * opens may come from several threads.
 */
#pragma once
// Doubles for the preferences tests: dictionary openers that count what they
// open (a compiled dictionary file holds its number as decimal text), an
// archive, and a preferences fixture with its own folder.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "engine/base/file_exceptions.h"
#include "engine/base/string_conversions.h"
#include "engine/server/dictionary_loading.h"
#include "engine/server/dictionary_openers.h"
#include "engine/server/tests/server_test_support.h"
#include "engine/server/translation_preferences.h"
#include "platform/win32/codepage.h"
#include "testsupport/temp_dir.h"

namespace mv::testing {

class FakeArchiveRep final : public ArchiveRep {
public:
    explicit FakeArchiveRep(std::uint16_t number) : number_(number) {}
    std::uint16_t ArchiveNumber() const override { return number_; }

private:
    std::uint16_t number_;
};

class CountingDictionaryOpeners final : public DictionaryOpeners {
public:
    explicit CountingDictionaryOpeners(std::string builtIn) : builtIn_(std::move(builtIn)) {}

    std::string BuiltInSystemDictionaryPath() override { return builtIn_; }

    // The number is read before anything is counted, so a missing file or one that does not start
    // with a number throws and leaves the count alone. A file holding "7" gives a temporary
    // dictionary numbered 7. The cast keeps the low 16 bits, so "65537" would give number 1.
    Dictionary_EX OpenCompiledDictionary(const std::string& path) override {
        std::ifstream file(path);
        unsigned number = 0;
        if (!(file >> number)) throw FileException(path, 2);
        std::lock_guard guard(mutex_);
        ++opens[path];
        Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
        dictionary.Get()->SetDictionaryNumber(static_cast<std::uint16_t>(number));
        return dictionary;
    }

    // User dictionaries are listed in call order with their modifiable flag and stay out of
    // TotalOpens. The path is not read, so it need not exist.
    Dictionary_EX OpenUserDictionary(const std::u16string& path, bool modifiable, bool) override {
        std::lock_guard guard(mutex_);
        userOpens.emplace_back(ToNarrow(path), modifiable);
        return Dictionary_EX::CreateTemporaryDictionary();
    }

    ArchiveRepHandle OpenArchive(const std::string& path, std::uint16_t number) override {
        std::lock_guard guard(mutex_);
        ++opens[path];
        return ArchiveRepHandle(new FakeArchiveRep(number));
    }

    int TotalOpens() {
        std::lock_guard guard(mutex_);
        int total = 0;
        for (const auto& [path, count] : opens) total += count;
        return total;
    }

    std::map<std::string, int> opens;
    std::vector<std::pair<std::string, bool>> userOpens;

private:
    std::mutex mutex_;
    std::string builtIn_;
};

// A fresh preferences object, a folder with the built-in system dictionary
// (number 1) and counting openers installed for the test.
class PreferencesFixture : public ::testing::Test {
protected:
    PreferencesFixture() {
        WriteDictionary(std::string(kBuiltInSystemDictionaryName), 1);
        openers = std::make_shared<CountingDictionaryOpeners>(Path(std::string(kBuiltInSystemDictionaryName)));
        previous = InstallDictionaryOpeners(openers);
    }
    ~PreferencesFixture() override { InstallDictionaryOpeners(previous); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }
    std::string WriteDictionary(const std::string& name, unsigned number) const {
        std::ofstream(dir / name) << number;
        return Path(name);
    }
    // A null target means the fixture's own object. ASSERT_EQ leaves only this helper, so after a
    // failed put the test is marked failed but its body goes on.
    void Put(std::u16string_view name, std::u16string_view value, TranslationPreferences* target = nullptr) {
        Bstr n(name);
        Bstr v(value);
        ASSERT_EQ(S_OK, (target ? target : prefs.Get())->put_Preference(n.Get(), v.Get()));
    }
    void Put(std::u16string_view name, const std::string& value) { Put(name, std::u16string_view(ToWide(value))); }
    // Numbering starts at 0: {"a", "b"} sets Dictionary_0 to "a" and Dictionary_1 to "b". Nothing
    // here clears higher numbers set by an earlier, longer list.
    void Dictionaries(const std::vector<std::string>& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            Put(u"Dictionary_" + ToWide(std::to_string(i)), list[i]);
    }
    // A failed read gives nullopt, which keeps it apart from a preference whose value is empty.
    std::optional<std::u16string> Get(std::u16string_view name) {
        Bstr n(name);
        Bstr value;
        if (FAILED(prefs->get_Preference(n.Get(), value.ReleaseAndGetAddressOf()))) return std::nullopt;
        return value.Str();
    }
    std::vector<LONG> Codes() const {
        std::vector<LONG> codes;
        for (const auto& entry : errors->entries) codes.push_back(entry.code);
        return codes;
    }

    // Must stay ahead of the COM pointers: members are destroyed in reverse order, so those are
    // released before the apartment is left.
    ApartmentScope apartment;
    TempDir dir;
    ComPtr<TranslationPreferences> prefs = MakeComObject<TranslationPreferences>();
    ComPtr<RecordingTranslationError> errors = MakeComObject<RecordingTranslationError>();
    std::shared_ptr<CountingDictionaryOpeners> openers;
    std::shared_ptr<DictionaryOpeners> previous;
};

}  // namespace mv::testing
