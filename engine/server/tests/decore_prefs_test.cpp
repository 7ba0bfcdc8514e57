/*
 * Checks how translation preferences are decoded into a cached record and how that record is read
 * back. A test puts values into the fixture's preferences object, then decodes with Decode() or
 * Record(), or reads through a DecorePrefsAccess. Reported codes collect in the fixture's errors
 * object, and openers counts dictionary opens, which is how the tests tell a fresh decoding from a
 * cached one. Both keep their contents between steps of a test, so the expected codes and counts
 * add up unless a test clears them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "engine/server/decore_prefs_access.h"
#include "engine/server/engine_exceptions.h"
#include "engine/server/tests/prefs_test_doubles.h"

namespace mv {
namespace {

class DecorePrefsTest : public testing::PreferencesFixture {
protected:
    // The decoding as a translation asks for it: the codes reported, and
    // whether it succeeded.
    bool Decode(bool allowNoSystemDictionary = false) {
        INT token = 0;
        return prefs->GetCachedDecorePrefs(static_cast<IDispatch*>(errors.Get()), &token,
                                           allowNoSystemDictionary) == S_OK;
    }
    // Passes no error object and allows a missing system dictionary, so a test can look at the
    // record without adding to the reported codes.
    std::shared_ptr<const DecorePrefs> Record() { return prefs->CachedDecorePrefs(nullptr, true); }
};

TEST_F(DecorePrefsTest, DictionaryListsThatCannotBeUsedReportOnce) {
    const std::string tdA = WriteDictionary("a.tdej", 7);
    const std::string tdB = WriteDictionary("b.td", 7);
    const std::string tdC = WriteDictionary("c.tdej", 8);
    struct Case {
        // Printed when a case fails, since the loop gives no other hint of which row it was on.
        const char* what;
        std::vector<std::string> list;
        std::vector<std::pair<const char16_t*, std::string>> more;
        bool allowNoSystemDictionary;
        bool succeeds;
        std::vector<LONG> codes;
    };
    const Case cases[] = {
        {"two system dictionaries", {"/x/one.sdej", "/y/two.sdej"}, {}, false, false, {12}},
        {"no system dictionary", {tdC}, {}, false, false, {11}},
        {"no system dictionary allowed", {tdC}, {}, true, true, {}},
        {"technical dictionaries sharing a number", {"s.sdej", tdA, tdB}, {}, false, false, {18}},
        {"one technical dictionary twice", {"s.sdej", tdA, "file:///" + tdA}, {}, false, true, {}},
        {"older system dictionary", {"/old/place/Old.sd"}, {}, false, true, {32}},
        {"learning without directory", {"s.sdej"}, {{u"UseLearning", "1"}}, false, false, {17}},
        {"relative learning directory",
         {"s.sdej"},
         {{u"UseLearning", "1"}, {u"LearningDirectory", "learn"}},
         false,
         false,
         {26}},
        {"learning directory as a location",
         {"s.sdej"},
         {{u"UseLearning", "1"}, {u"LearningDirectory", "file:///" + Path("learn")}},
         false,
         true,
         {}},
        {"missing technical dictionary", {"s.sdej", Path("missing.tdej")}, {}, false, false, {2}},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps dictionaries and learning values of the row before from
        // leaking in. The errors object is shared by the rows, so it has to be emptied as well.
        prefs = MakeComObject<TranslationPreferences>();
        errors->entries.clear();
        Dictionaries(c.list);
        for (const auto& [name, value] : c.more) Put(name, value);
        EXPECT_EQ(c.succeeds, Decode(c.allowNoSystemDictionary)) << c.what;
        EXPECT_EQ(c.codes, Codes()) << c.what;
    }
}

TEST_F(DecorePrefsTest, OlderSystemDictionaryUsesTheBuiltInOne) {
    Dictionaries({"C:\\old\\Old.sd"});
    ASSERT_TRUE(Decode());
    // The code for an older dictionary comes with severity 2, and the decoding still succeeds.
    EXPECT_EQ(2, errors->entries.at(0).severity);
    // The old path is replaced before anything is recorded: the built-in dictionary is opened
    // once, and its location is the single name in the record.
    EXPECT_EQ(1, openers->opens[Path(std::string(kBuiltInSystemDictionaryName))]);
    EXPECT_EQ(std::vector<std::string>{BuiltInSystemDictionaryLocation()}, Record()->mangledNames);
}

TEST_F(DecorePrefsTest, DecodesOncePerChange) {
    Dictionaries({"builtin://Any.sdej", WriteDictionary("t.tdej", 5)});
    ASSERT_TRUE(Decode());
    ASSERT_TRUE(Decode());
    // Two dictionaries are listed, so the first decoding makes two opens. The second decoding adds
    // none, because it is served from the cached record.
    EXPECT_EQ(2, openers->TotalOpens());

    // Dictionary numbers start at 0, so Dictionary_1 is the technical dictionary, the second in
    // the list.
    Put(u"Dictionary_1", WriteDictionary("t.tdej", 5));  // the same value is no change
    ASSERT_TRUE(Decode());
    EXPECT_EQ(2, openers->TotalOpens());

    Put(u"TranslationSpeed", u"Best");
    ASSERT_TRUE(Decode());
    // A changed value drops the whole record, even one that has nothing to do with dictionaries.
    // Both dictionaries are opened again: 2 + 2 = 4.
    EXPECT_EQ(4, openers->TotalOpens());
}

TEST_F(DecorePrefsTest, FailedDecodingIsRetriedAndReportedAgain) {
    Dictionaries({WriteDictionary("t.tdej", 5)});
    EXPECT_FALSE(Decode());
    EXPECT_FALSE(Decode());
    // A failure is not cached. Each of the two attempts runs in full and reports 11, for the
    // missing system dictionary, once more.
    EXPECT_EQ((std::vector<LONG>{11, 11}), Codes());
    // A record built for a caller that allows no system dictionary serves
    // the stricter one unchanged.
    EXPECT_TRUE(Decode(true));
    // The same strict call failed above. It succeeds here because the record left by Decode(true)
    // is still cached and no value has changed since.
    EXPECT_TRUE(Decode(false));
}

TEST_F(DecorePrefsTest, RecordOutlivesTheChangeThatDropsIt) {
    Dictionaries({"s.sdej"});
    const std::shared_ptr<const DecorePrefs> held = Record();
    // Taken while the record is held. If dropping the cached record released its dictionaries, the
    // count after the Put would be lower.
    const std::int32_t uses = held->dictionaries[0].Get()->UseCount();
    Put(u"HTML", u"1");
    EXPECT_EQ(uses, held->dictionaries[0].Get()->UseCount());
    // Holding the old record also keeps its address in use, so a different pointer really means a
    // new record.
    EXPECT_NE(held, Record());

    // Readers and writers at once: every reader gets a whole record.
    std::atomic<bool> stop{false};
    // Switches the speed 200 times, starting with Fastest at i = 0, so that the cached record
    // keeps being dropped while the loop below reads it.
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            Bstr n(std::u16string_view(u"TranslationSpeed"));
            Bstr v(std::u16string_view(i % 2 ? u"Best" : u"Fastest"));
            prefs->put_Preference(n.Get(), v.Get());
        }
        stop = true;
    });
    // Runs on the test's own thread until the writer sets stop after its last change. stop is
    // atomic because both threads use it without a lock.
    while (!stop) {
        TranslationSettings settings;
        DecorePrefsAccess(prefs->AsDispatch(), nullptr, false).GetTranslationSettings(settings);
        // The three values allow for a reader that comes before the first write, when no speed has
        // been put yet, as well as for the writer's two keywords. A dictionary count other than 1
        // would show a record seen half built.
        EXPECT_TRUE(settings.speed == 0 || settings.speed == 100 || settings.speed == 50);
        EXPECT_EQ(1u, settings.dictionaries.size());
    }
    // The writer uses stop and prefs by reference, so it has to end before the test body returns.
    writer.join();
}

TEST_F(DecorePrefsTest, OptionKeywordsAndFlags) {
    struct Case {
        std::vector<std::pair<const char16_t*, const char16_t*>> values;
        // Picks the one number a row is about, so that rows on different settings can share a
        // table.
        std::function<std::int32_t(const TranslationSettings&)> field;
        std::int32_t expected;
    };
    // The inner lambda copies i because it lives on in the table after aux has returned.
    auto aux = [](int i) { return [i](const TranslationSettings& s) { return s.auxVerbChoices[i]; }; };
    // Keywords ignore case, and an unknown one gives the default: "Quickly" yields 50.
    // AutoSelectAuxVerbCan turns the choice at index 0 from 2 to 0 but leaves index 12 at 3. Sums
    // of the form a + 2 * b check two flags at once: 3 means both are on, and 1 means just the
    // first. ShowGLOMs "2" and UseFuzzy "-1" still give 3, so any nonzero number is stored as a
    // plain 1.
    const Case cases[] = {
        {{{u"FuzzyStrength", u"similar"}}, [](auto& s) { return s.fuzzyStrength; }, 60},
        {{{u"FuzzyStrength", u""}}, [](auto& s) { return s.fuzzyStrength; }, 85},
        {{{u"TranslationSpeed", u"Quickly"}}, [](auto& s) { return s.speed; }, 50},
        {{{u"TranslationSpeed", u"FASTER"}}, [](auto& s) { return s.speed; }, 75},
        {{{u"Politeness", u"dearu"}}, [](auto& s) { return s.politeness; }, 2},
        {{{u"DigitTranslation", u"ascii"}}, [](auto& s) { return s.digits; }, 1},
        {{{u"TheyTransType", u"Combined"}}, [](auto& s) { return s.they; }, 3},
        {{{u"AuxVerbCan", u"kamo"}}, aux(0), 2},
        {{{u"AuxVerbCan", u"kamo"}, {u"AutoSelectAuxVerbCan", u"1"}}, aux(0), 0},
        {{{u"AuxVerbCanbe", u"perhaps"}}, aux(1), 0},
        {{{u"AuxVerbShouldnotbe", u"NAIDEKUDASAI"}}, aux(27), 4},
        {{{u"AuxVerbMight", u"kamo.ta"}, {u"AutoSelectAuxVerbCan", u"1"}}, aux(12), 3},
        {{{u"HonorPriority", u"1"}}, [](auto& s) { return s.honourPriority2 + 2 * s.honourPriority5; }, 3},
        {{}, [](auto& s) { return s.honourPriority2 + 2 * s.honourPriority5; }, 0},
        {{}, [](auto& s) { return s.showGLOMs + 2 * s.useFuzzy; }, 0},
        {{{u"ShowGLOMs", u"2"}, {u"UseFuzzy", u"-1"}}, [](auto& s) { return s.showGLOMs + 2 * s.useFuzzy; }, 3},
        {{{u"tech19", u"1"}}, [](auto& s) { return s.technicalDomains[19] + 2 * s.technicalDomains[0]; }, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        prefs = MakeComObject<TranslationPreferences>();
        Dictionaries({"s.sdej"});
        for (const auto& [name, value] : cases[i].values) Put(name, value);
        EXPECT_EQ(cases[i].expected, cases[i].field(Record()->settings)) << "case " << i;
    }
    // Without any decoding both start on.
    EXPECT_TRUE(TranslationSettings{}.showGLOMs && TranslationSettings{}.useFuzzy);
}

TEST_F(DecorePrefsTest, AccessReadsInputKind) {
    struct Case {
        std::vector<std::pair<const char16_t*, const char16_t*>> values;
        std::u16string baseURL;
        bool emailPrefixes;
    };
    // The base URL counts only when HTML is on. E-mail prefixes are handled by default for plain
    // text, and an empty value is the same as none. For HTML and SGML they are off, even when the
    // SGML row asks for them with "1".
    const Case cases[] = {
        {{{u"HTMLBaseURL", u"http://a/"}}, u"", true},
        {{{u"HTML", u"1"}, {u"HTMLBaseURL", u"http://a/"}}, u"http://a/", false},
        {{{u"SGML", u"1"}, {u"HandleInputEMailPrefixes", u"1"}}, u"", false},
        {{{u"HandleInputEMailPrefixes", u"0"}}, u"", false},
        {{{u"HandleInputEMailPrefixes", u""}}, u"", true},
    };
    for (const Case& c : cases) {
        prefs = MakeComObject<TranslationPreferences>();
        Dictionaries({"s.sdej"});
        for (const auto& [name, value] : c.values) Put(name, value);
        DecorePrefsAccess access(prefs->AsDispatch(), nullptr, false);
        EXPECT_EQ(c.baseURL, access.GetHTMLBaseURL());
        EXPECT_EQ(c.emailPrefixes, access.HandleInputEMailPrefixes());
    }
}

TEST_F(DecorePrefsTest, ForeignObjectsAreCopied) {
    ComPtr<testing::OlderPreferences> foreign = MakeComObject<testing::OlderPreferences>();
    foreign->pairs = {{u"Dictionary_0", u"s.sdej"}, {u"Politeness", u"Da"}};
    DecorePrefsAccess access(static_cast<IDispatch*>(foreign.Get()), nullptr, false);
    // Changed after the access was built. Politeness still reads 0, for "Da", and not the 2 that
    // "Dearu" would give, so the values were copied on construction.
    foreign->pairs[1].second = u"Dearu";
    TranslationSettings settings;
    access.GetTranslationSettings(settings);
    EXPECT_EQ(0, settings.politeness);
    EXPECT_NE(static_cast<IDispatch*>(foreign.Get()), access.Preferences());

    DecorePrefsAccess own(prefs->AsDispatch(), nullptr, false);
    // The program's own preferences class is used directly, without a copy, and so the same
    // pointer comes back.
    EXPECT_EQ(prefs->AsDispatch(), own.Preferences());
    // The constructor reports a null preferences object by throwing an HRESULT, so callers have to
    // catch that type.
    EXPECT_THROW(DecorePrefsAccess(nullptr, nullptr, false), HRESULT);
}

TEST_F(DecorePrefsTest, ValidateRewritesOlderSystemDictionaryOnce) {
    Dictionaries({Path("Old.sd")});
    // Validate writes to the preferences, unlike decoding: the old dictionary is replaced in place
    // at number 0, and values that were never put are filled in with "1".
    EXPECT_EQ(S_OK, prefs->Validate(static_cast<IDispatch*>(errors.Get())));
    EXPECT_EQ(std::vector<LONG>{32}, Codes());
    EXPECT_EQ(ToWide(BuiltInSystemDictionaryLocation()), Get(u"Dictionary_0"));
    EXPECT_EQ(u"", Get(u"Dictionary_1"));
    EXPECT_EQ(u"1", Get(u"HandleInputEMailPrefixes"));
    EXPECT_EQ(u"1", Get(u"AutomaticallyAdjustLearningValuesBasedOnUserActions"));
    // Dictionary_0 now names the built-in dictionary, so a second pass finds nothing to report and
    // the list still holds the single 32.
    EXPECT_EQ(S_OK, prefs->Validate(static_cast<IDispatch*>(errors.Get())));
    EXPECT_EQ(std::vector<LONG>{32}, Codes());

    prefs = MakeComObject<TranslationPreferences>();
    // New preferences name no system dictionary, which Validate treats as an error. The errors
    // object was not cleared, so 11 follows the earlier 32.
    EXPECT_EQ(E_FAIL, prefs->Validate(static_cast<IDispatch*>(errors.Get())));
    EXPECT_EQ((std::vector<LONG>{32, 11}), Codes());
}

TEST_F(DecorePrefsTest, DictionaryNamesByKind) {
    using Method = HRESULT (TranslationPreferences::*)(BSTR, LONG*);
    struct Case {
        Method method;
        const char16_t* name;
        LONG valid;
    };
    // The kind is judged by the end of the name alone, ignoring case. A bare ".sdej" is enough,
    // while "dir.sdej/file" fails because the suffix is not at the end. The older ".sd" is not
    // accepted as a system dictionary name.
    const Case cases[] = {
        {&TranslationPreferences::IsSystemDictionaryName, u".sdej", 1},
        {&TranslationPreferences::IsSystemDictionaryName, u"C:\\Dicts\\MAIN.SDEJ", 1},
        {&TranslationPreferences::IsSystemDictionaryName, u"builtin://Merovance E to J Dictionary.sdej", 1},
        {&TranslationPreferences::IsSystemDictionaryName, u"old.sd", 0},
        {&TranslationPreferences::IsSystemDictionaryName, u"dir.sdej/file", 0},
        {&TranslationPreferences::IsTechnicalDictionaryName, u"a.td", 1},
        {&TranslationPreferences::IsTechnicalDictionaryName, u"a.tdej", 1},
        {&TranslationPreferences::IsUserDictionaryName, u"a.MvUej", 1},
        {&TranslationPreferences::IsUserDictionaryName, u"a.sdej", 0},
        {&TranslationPreferences::IsTMADictionaryName, u"a.tma", 1},
        {&TranslationPreferences::IsTMADictionaryName, u"a.tmaej", 1},
    };
    for (const Case& c : cases) {
        Bstr name(std::u16string_view{c.name});
        // Starts at a value no row expects, so a method that returns S_OK without setting its
        // result fails the check.
        LONG valid = -1;
        EXPECT_EQ(S_OK, (prefs.Get()->*c.method)(name.Get(), &valid));
        EXPECT_EQ(c.valid, valid) << ToNarrow(c.name);
    }
    Variant suffixes;
    ASSERT_EQ(S_OK, prefs->get_DictionarySuffixes(&suffixes));
    // The comparison covers order and letter case too, so callers see the suffixes exactly as
    // listed here.
    EXPECT_EQ((std::vector<std::u16string>{u".mvuej", u".sdej", u".tdej", u".TD", u".TMA"}),
              SafeArrayToWideStrings(suffixes));
}

TEST(LearningWeightsFileName, CutsTheNameTwice) {
    testing::TempDir dir;
    const std::string location = (dir / "L").string();
    struct Case {
        const char* path;
        const char* name;
    };
    // The folder goes first, then the extension, then whatever follows a dot still left:
    // "My.Tech.tdej" becomes "My.Tech" and then "My". Two dictionaries whose names differ only
    // after the first dot would therefore share one weights file.
    const Case cases[] = {
        {"C:\\D\\My.Tech.tdej", "My- Weights.xml"},
        {"/d/Plain.sdej", "Plain- Weights.xml"},
        {"NoDot", "NoDot- Weights.xml"},
    };
    for (const Case& c : cases) EXPECT_EQ(location + "/" + c.name, MakeLearningWeightsFileName(c.path, location));
    // The test never makes this folder itself. Building the file name creates it.
    EXPECT_TRUE(std::filesystem::is_directory(location));
}

}  // namespace
}  // namespace mv
