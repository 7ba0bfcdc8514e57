/*
 * Checks how the interface language is settled and how the preference files behave when their
 * registry keys are missing, present or freshly written. Each language test first fixes the locale
 * variables and clears the common preferences, then writes the stored values it needs and calls
 * the settling function. The answer is read back both through the API and through a new preference
 * file, so return value and stored state are checked apart. The other tests cover shared keys, a
 * machine-wide connector key and run entries. They work on the real registry paths, so a test that
 * needs a missing key deletes it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "clientbase/appbase/shared_pref_files.h"
#include "clientbase/appbase/ui_language.h"

namespace mv::client {
namespace {

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnvironment {
public:
    // Clears the three variables before setting any, so a value from the machine running the test,
    // LC_ALL above all, cannot override the case. A null argument leaves its variable unset rather
    // than empty.
    LocaleEnvironment(const char* lang, const char* messages) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The text is copied before unsetenv, because the pointer from getenv need not stay
            // valid once the environment changes. An unset variable is kept as nullopt, so that it
            // is unset again later and not set to an empty text.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (lang) setenv("LANG", lang, 1);
        if (messages) setenv("LC_MESSAGES", messages, 1);
    }
    ~LocaleEnvironment() {
        // Entries in saved_ match kNames by index, since the constructor pushed one for each name
        // in that order.
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

// The result is ignored on purpose of use: a key that does not exist is already the state wanted.
void ClearCommonPreferences() {
    RegDeleteTreeA(HKEY_CURRENT_USER, kCommonPreferencesPath);
}

TEST(UILanguageTest, NamesAndNumbers) {
    struct Case {
        const char* name;
        int language;
    };
    // Case is ignored, but the whole name must match: "Spanish " with its trailing space gives 0.
    // That 0 is both the number of English and the answer for an unknown name.
    for (const Case& c : {Case{"English", 0}, Case{"Japanese", 1}, Case{"spanish", 2}, Case{"JAPANESE", 1},
                          Case{"Arabic", 0}, Case{"", 0}, Case{"Spanish ", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.language, UILanguageFromName(c.name));
    }
    EXPECT_EQ("English", UILanguageName(0));
    EXPECT_EQ("Japanese", UILanguageName(1));
    EXPECT_EQ("Spanish", UILanguageName(2));
    // Numbers just outside the range at either end, 3 and -1, give an empty text.
    EXPECT_EQ("", UILanguageName(3));
    EXPECT_EQ("", UILanguageName(-1));
}

TEST(UILanguageTest, AnEmptyRegistryGivesJapaneseAndWritesTheFirstRunValues) {
    // Following a German locale would give 0, so the expected 1 shows that an empty registry does
    // not simply fall through to the locale.
    LocaleEnvironment locale("de_DE.UTF-8", nullptr);
    ClearCommonPreferences();
    EXPECT_EQ(1, SettleUILanguage());
    EXPECT_EQ(1, CurrentUILanguage());
    MVCommonPrefsFile prefs;
    std::string name;
    // Starts at a value that differs from the expected 0, so the check below cannot pass on an
    // untouched variable.
    DWORD follow = 9;
    EXPECT_TRUE(prefs.ReadString("CurrentUILanguage", name));
    EXPECT_EQ("Japanese", name);
    EXPECT_TRUE(prefs.ReadDWord("UseOSUserDefaultUILanguage", follow));
    EXPECT_EQ(0u, follow);
}

TEST(UILanguageTest, TheStoredNameChoosesWhenTheLocaleIsNotFollowed) {
    // This locale would give 1, a number that no case below expects, so any use of the locale
    // shows up as a failure.
    LocaleEnvironment locale("ja_JP.UTF-8", nullptr);
    struct Case {
        const char* stored;
        int language;
    };
    // A stored but empty name gives 0, unlike the wholly empty registry of the test above, which
    // gives 1.
    for (const Case& c : {Case{"spanish", 2}, Case{"Arabic", 0}, Case{"", 0}, Case{"English", 0}}) {
        SCOPED_TRACE(c.stored);
        ClearCommonPreferences();
        {
            MVCommonPrefsFile prefs;
            prefs.WriteString("CurrentUILanguage", c.stored);
            prefs.WriteInt("UseOSUserDefaultUILanguage", 0);
        }
        EXPECT_EQ(c.language, SettleUILanguage());
        EXPECT_EQ(c.language, CurrentUILanguage());
    }
}

TEST(UILanguageTest, TheFollowingFlagTakesTheLanguageOfTheUsersLocale) {
    struct Case {
        const char* lang;
        const char* messages;
        std::optional<DWORD> follow;  // none: the value is missing
        int language;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", nullptr, 1, 1},
        {"es_ES.UTF-8", nullptr, 1, 2},
        {"de_DE.UTF-8", nullptr, 1, 0},
        {"fr_FR.UTF-8", nullptr, std::nullopt, 0},  // a missing flag counts as set
        {"en_US.UTF-8", "ja_JP.UTF-8", 1, 1},       // messages win over LANG
        {"C", nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        // The null check matters because appending a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(std::string(c.lang) + " / " + (c.messages ? c.messages : "-"));
        // Built inside the loop, so the variables are restored before the next case saves and sets
        // its own.
        LocaleEnvironment locale(c.lang, c.messages);
        ClearCommonPreferences();
        {
            MVCommonPrefsFile prefs;
            // The stored name would give 2. Only the Spanish locale also expects 2, so in the
            // other rows a result taken from the name instead of the locale fails.
            prefs.WriteString("CurrentUILanguage", "Spanish");
            if (c.follow) prefs.WriteInt("UseOSUserDefaultUILanguage", static_cast<LONG>(*c.follow));
        }
        EXPECT_EQ(c.language, UILanguageFromUserLocale());
        EXPECT_EQ(c.language, SettleUILanguage());
        MVCommonPrefsFile prefs;
        std::string name;
        EXPECT_TRUE(prefs.ReadString("CurrentUILanguage", name));
        EXPECT_EQ("Spanish", name);  // left as it was
    }
}

TEST(SharedPrefFilesTest, TheSharedKeysAreCreatedAndKeptOpen) {
    {
        MVPrefsFile_TranslationEnginePrefs engine;
        engine.WriteString("LanguagePair", "English to Japanese");
        MVPrefsFile_FontPrefs fonts;
        // The temporary string lives until the end of the full expression, so its data is valid
        // for the whole call.
        fonts.WriteBinary("Japanese", std::string(60, 'f').data(), 60);
    }
    HKEY key = nullptr;
    // RegOpenKeyExA does not create keys, so success shows that the writes above did, and that the
    // keys outlive the two objects.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kTranslationEnginePreferencesPath, 0, KEY_READ, &key));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kFontPreferencesPath, 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST(SharedPrefFilesTest, AMissingConnectorKeyGivesEmptyTexts) {
    // Removes what an earlier run may have left, because the end of this test creates the same
    // key.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Merovance\\TenzoMulti\\TenzoPrefs");
    TenzoConnectorPrefFile connector;
    std::string progId;
    std::string topLevel;
    EXPECT_FALSE(connector.ReadString("InstalledCheckProgID", progId));
    EXPECT_FALSE(connector.ReadString("TopLevelCommonPrefs", topLevel));
    EXPECT_EQ("", progId);
    EXPECT_EQ("", topLevel);
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Merovance\\TenzoMulti\\TenzoPrefs", 0,
                                           KEY_READ, &key));  // nothing was created

    HKEY made = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Merovance\\TenzoMulti\\TenzoPrefs", 0,
                                             nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &made,
                                             nullptr));
    // The size of a REG_SZ value counts the terminating zero: ten characters of Software\X and one
    // more give 11.
    RegSetValueExA(made, "TopLevelCommonPrefs", 0, REG_SZ, reinterpret_cast<const BYTE*>("Software\\X"), 11);
    RegCloseKey(made);
    // A second object is made, since the first one was constructed while the key did not exist.
    TenzoConnectorPrefFile present;
    EXPECT_TRUE(present.ReadString("TopLevelCommonPrefs", topLevel));
    EXPECT_EQ("Software\\X", topLevel);
}

TEST(SharedPrefFilesTest, RunEntries) {
    struct Case {
        const char* arguments;
        std::string expected;
    };
    // Arguments are joined with one space and otherwise kept as given, so " /Startup" ends up with
    // two spaces before the slash. Empty arguments add no trailing space.
    for (const Case& c : {Case{"", "/opt/tenzo/quick"}, Case{" /Startup", "/opt/tenzo/quick  /Startup"},
                          Case{"-x", "/opt/tenzo/quick -x"}}) {
        SCOPED_TRACE(c.arguments);
        SetRunEntry("TenzoQuick", "/opt/tenzo/quick", c.arguments, true);
        RunAppPrefFile run;
        std::string command;
        EXPECT_TRUE(run.ReadString("TenzoQuick", command));
        EXPECT_EQ(c.expected, command);
    }
    EXPECT_TRUE(RunEntryExists("TenzoQuick"));
    SetRunEntry("TenzoQuick", "", "", false);
    EXPECT_FALSE(RunEntryExists("TenzoQuick"));
    SetRunEntry("TenzoQuick", "", "", false);  // deleting a missing entry changes nothing
    EXPECT_FALSE(RunEntryExists("TenzoQuick"));

    SetRunEntryForThisProgram("Self", "/Startup", true);
    RunAppPrefFile run;
    std::string command;
    ASSERT_TRUE(run.ReadString("Self", command));
    // The entry holds a full path, seen from its leading slash, and the arguments follow the
    // program name after a single space.
    EXPECT_NE(std::string::npos, command.find("mv_clientbase_tests /Startup"));
    EXPECT_EQ('/', command.front());
}

}  // namespace
}  // namespace mv::client
