// The editor's two user-interface languages: stored names, the system's
// language and the help folders.

#include <gtest/gtest.h>

#include <cstdlib>

#include "options/ui_languages.h"

namespace mv::options {
namespace {

// Every name has an index but not every index has a name: "Spanish" and the empty string both give
// 0, while 2 gives an empty name.
TEST(EditorUILanguages, StoredNamesAndIndexes) {
    const std::pair<const char*, int> names[] = {
        {"English", 0}, {"japanese", 1}, {"JAPANESE", 1}, {"Spanish", 0}, {"French", 0}, {"", 0}};
    for (const auto& [name, index] : names) EXPECT_EQ(UILanguageIndexForName(name), index) << name;
    EXPECT_EQ(UILanguageNameForIndex(0), "English");
    EXPECT_EQ(UILanguageNameForIndex(1), "Japanese");
    EXPECT_EQ(UILanguageNameForIndex(2), "");
    EXPECT_EQ(HelpFolderName(0), "Help_E");
    EXPECT_EQ(HelpFolderName(1), "Help_J");
}

TEST(EditorUILanguages, TheSystemLanguageIsJapaneseOrEnglish) {
    const std::pair<const char*, int> locales[] = {
        {"ja_JP.UTF-8", 1}, {"fr_FR.UTF-8", 0}, {"es_ES.UTF-8", 0}, {"en_US.UTF-8", 0}};
    for (const auto& [locale, index] : locales) {
        // The locale changes between rows of one process, so an index cached from the first row,
        // Japanese, would fail the second.
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(SystemUILanguageIndex(), index) << locale;
    }
    // Keeps the last row's locale from reaching later tests.
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace mv::options
