// Behaviours of the multilingual line's engine where the two lines differ:
// the dictionary list decoded in its order, ValidateDictionary that only opens
// the file and the message of code 36.

#include <gtest/gtest.h>

#include "engine/server/decore_prefs_access.h"
#include "engine/server/engine_messages.h"
#include "engine/server/tests/prefs_test_doubles.h"

namespace mv {
namespace {

class TenzoDecodingTest : public testing::PreferencesFixture {
protected:
    // Decodes what the preferences hold at the time of the call, so a test must write its
    // dictionaries and settings first.
    std::shared_ptr<const DecorePrefs> Record() { return prefs->CachedDecorePrefs(nullptr, true); }
};

TEST_F(TenzoDecodingTest, NumbersAndNamesOfTheLoadedDictionaries) {
    Dictionaries({"one.mvuej", "builtin://two.mvuej", "s.sdej", "memory.tma", "file:///three.mvuej"});
    Put(u"UseLearning", u"1");
    Put(u"LearningDirectory", Path("learn"));
    const auto record = Record();
    EXPECT_EQ((std::vector<std::string>{"file:///one.mvuej", "file:///two.mvuej", BuiltInSystemDictionaryLocation(),
                                        "file:///memory.tma", "file:///three.mvuej"}),
              record->mangledNames);
    // User dictionaries are numbered from 10001 by their own count, not by their place in the
    // list: "three.mvuej" is the fifth entry but the third user dictionary, hence 10003.
    EXPECT_EQ((std::vector<std::uint32_t>{10001, 10002, 1, 1003, 10003}), record->dictionaryNumbers);
    // The five entries are divided: four are dictionaries, and the .tma entry goes to the archives
    // instead.
    EXPECT_EQ(4u, record->dictionaries.size());
    ASSERT_EQ(1u, record->archives.size());
    EXPECT_EQ(1003, record->archives[0].Get()->ArchiveNumber());
    // With learning on a user dictionary is modifiable, unless it is built in.
    EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"one.mvuej", true}, {"two.mvuej", false},
                                                         {"three.mvuej", true}}),
              openers->userOpens);
    EXPECT_EQ(record->dictionaries.size(), record->settings.dictionaries.size());
}

TEST_F(TenzoDecodingTest, ValidateDictionaryOpensTheFile) {
    // The extension is not a dictionary's, yet validation is expected to succeed, because being
    // able to open the file is all that is asked.
    const std::string existing = WriteDictionary("notes.txt", 0);
    struct Case {
        std::string name;
        HRESULT result;
        std::vector<LONG> codes;
    };
    // A built-in name passes even though no such file was written. The missing file is the one
    // failure, and it is reported both as E_FAIL and as code 2 on the error interface.
    const Case cases[] = {
        {"builtin://Whatever Name.sdej", S_OK, {}},
        {"file:///" + existing, S_OK, {}},
        {Path("missing.tdej"), E_FAIL, {2}},
        {"archive.tmaej", S_OK, {}},
    };
    for (const Case& c : cases) {
        // Codes() reads the collected entries, so those of the previous case must be gone before
        // the next call.
        errors->entries.clear();
        Bstr name(std::u16string_view(ToWide(c.name)));
        EXPECT_EQ(c.result, prefs->ValidateDictionary(name.Get(), static_cast<IDispatch*>(errors.Get()))) << c.name;
        EXPECT_EQ(c.codes, Codes()) << c.name;
    }
    // Shows that the archive was really opened, and just once, instead of being accepted by its
    // extension.
    EXPECT_EQ(1, openers->opens["archive.tmaej"]);
}

TEST(TenzoLineTest, CodeThirtySixHasItsOwnMessage) {
    const Variant abc(u"abc");
    const Variant empty;
    // Only the first insert appears in the text; the empty variants leave no trace in it.
    EXPECT_EQ("Internal Translation Engine error - [abc].", FormatEngineMessage(36, abc, empty, empty, empty, u""));
}

}  // namespace
}  // namespace mv
