// The real word-search libraries over PiloEngine and its dictionary, loaded
// from the program folder as the touch window loads them.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/apartment.h"
#include "platform/win32/codepage.h"
#include "testsupport/built_programs.h"
#include "touch/word_search.h"

namespace mv::touch {
namespace {

std::string Sjis(std::u16string_view text) { return ToNarrow(text, CP_SJIS); }

TEST(WordSearchLibrariesTest, AnInflectedWordFindsItsEntryAndATranslationFindsTheWordBack) {
    ASSERT_EQ(0, mv::testing::RunBuiltProgram("PiloEngine", {"/RegServer"}));
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    {
        const std::string folder = std::filesystem::path(mv::testing::BuiltFile("PiloTouch")).parent_path().string();
        WordSearch search(folder, {});
        std::string head, body;
        EntryInformation information;
        ASSERT_TRUE(search.LookUpWord("dogs", "dogs", "I have two dogs.", head, body, information, 11));
        EXPECT_EQ(head, "dog\r\n");
        EXPECT_NE(body.find(Sjis(u"犬")), std::string::npos) << body;
        EXPECT_TRUE(information.hasCode);
        EXPECT_FALSE(information.code.empty());

        // Japanese to English: the English word comes back among the body's words.
        ASSERT_TRUE(search.LookUpWord("", Sjis(u"犬"), Sjis(u"犬が走る"), head, body, information, 0));
        EXPECT_EQ(head, Sjis(u"犬") + "\r\n");
        const std::string words = ", " + body.substr(0, body.find("\r\n")) + ", ";
        EXPECT_NE(words.find(", dog, "), std::string::npos) << body;
    }
    CoUninitialize();
}

}  // namespace
}  // namespace mv::touch
