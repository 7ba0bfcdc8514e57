/*
 * Checks how installed engines are described by the registry: splitting a full name into name and
 * version, ordering versions, and reading a whole list. The first two tests work on plain strings.
 * The last writes entries under HKEY_LOCAL_MACHINE and reads them back through ReadEngineList.
 */
#include <gtest/gtest.h>

#include <string>

#include "locator/engine_list.h"
#include "platform/com/registry_access.h"

namespace mv::locator {
namespace {

// The last word is split off only when it is a plain number such as 10 or 1.0 and something stands
// before it. "v2.0", a trailing "beta" and a lone "1.0" stay in the name with an empty version.
TEST(EngineListTest, FullNamesSplitIntoNameAndVersion) {
    struct Case {
        std::u16string fullName, name, version;
    };
    for (const Case& c : {Case{u"Tenzo Ruriz E to J Translation Engine 1.0", u"Tenzo Ruriz E to J Translation Engine",
                               u"1.0"},
                          Case{u"Engine 10", u"Engine", u"10"},
                          Case{u"Engine v2.0", u"Engine v2.0", u""},
                          Case{u"Engine 2.0 beta", u"Engine 2.0 beta", u""},
                          Case{u"1.0", u"1.0", u""},
                          Case{u"", u"", u""}}) {
        std::u16string name, version;
        SplitFullName(c.fullName, name, version);
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.version, version);
    }
}

// Compared as text, "10.0" would sort before "2.2" and "2.10" before "2.2". The parts are numbers
// here, a missing part counts as zero, so 3 and 3.0 are equal, and no version is older than 0.1.
TEST(EngineListTest, VersionsCompareByTheirNumbers) {
    EXPECT_TRUE(OlderVersion(u"2.2", u"10.0"));
    EXPECT_TRUE(OlderVersion(u"2.2", u"2.10"));
    EXPECT_TRUE(OlderVersion(u"", u"0.1"));
    EXPECT_FALSE(OlderVersion(u"3.0", u"3"));
    EXPECT_FALSE(OlderVersion(u"3", u"3.0"));
    EXPECT_FALSE(OlderVersion(u"3.0", u"2.9.9"));
}

TEST(EngineListTest, EntriesWithoutAnEngineProgIdAreLeftOut) {
    const std::u16string list = u"Software\\Test\\Engines";
    // This entry gets a source language and nothing else, so the count of one below shows that it
    // was dropped.
    ASSERT_EQ(ERROR_SUCCESS, com::WriteRegistryString(HKEY_LOCAL_MACHINE, list + u"\\Broken 1.0", u"SourceLanguage",
                                                      u"English"));
    const std::u16string good = list + u"\\Good E to K 2.0";
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, good, u"SourceLanguage", u"English");
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, good, u"TranslationLanguage", u"Korean");
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, good, u"TranslationEngine", u"Good.Engine.2");
    com::WriteRegistryString(HKEY_LOCAL_MACHINE, good, u"UDEditor", u"Good.UDEditor");

    const std::vector<InstalledEngine> engines = ReadEngineList(HKEY_LOCAL_MACHINE, list);
    ASSERT_EQ(1u, engines.size());
    EXPECT_EQ(u"Good E to K 2.0", engines[0].fullName);
    EXPECT_EQ(u"Good E to K", engines[0].name);
    EXPECT_EQ(u"2.0", engines[0].majorVersion);
    EXPECT_EQ(u"English to Korean", engines[0].LanguagePair());
    EXPECT_EQ(u"Good.Engine.2", engines[0].engineProgId);
    EXPECT_EQ(u"Good.UDEditor", engines[0].userDictionaryEditorProgId);
    // No such value was written: a missing editor reads as empty text and does not cost the entry
    // its place.
    EXPECT_EQ(u"", engines[0].preferencesEditorProgId);

    EXPECT_TRUE(ReadEngineList(HKEY_LOCAL_MACHINE, u"Software\\Test\\Missing").empty());
}

}  // namespace
}  // namespace mv::locator
