/*
 * Exercises resource lookup in the program, in a static library linked into it and in a shared
 * library, then string tables, language numbers and the resource compiler. The lookups that check
 * contents go through one helper, which finds, loads, locks and measures a resource and returns
 * its bytes as a string. The string table tests change the UI language of the thread, and that
 * setting outlasts a test, so each of them sets the language it needs first. The compiler tests
 * write small input files to a temporary directory, run the compiler as a separate process and
 * judge it by its exit status alone.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/module.h"
#include "platform/win32/resources.h"
#include "platform/win32/sync.h"
#include "testsupport/temp_dir.h"

namespace {

std::string Resource(HMODULE module, LPCSTR name, LPCSTR type, WORD language = 0) {
    // The two calls take their arguments in different orders: FindResourceExA wants the type
    // before the name, FindResourceA the name before the type. Language 0 means that the caller
    // asks for none in particular.
    HRSRC found = language ? FindResourceExA(module, type, name, language) : FindResourceA(module, name, type);
    // A text instead of a null pointer lets a failed lookup show up as a readable mismatch in the
    // comparison.
    if (!found) return "<none>";
    const void* bytes = LockResource(LoadResource(module, found));
    // The length comes from SizeofResource, so the data needs no terminating zero and may contain
    // zeros.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, found));
}

// Resources must be there for code that runs during static initialisation.
const bool g_foundDuringStartup = FindResourceA(nullptr, "HTML", "MarkupScheme") != nullptr;

TEST(Resources, NamedTypesAndNamesIgnoreCaseAndNumbersMayBeWrittenWithAHash) {
    EXPECT_TRUE(g_foundDuringStartup);
    const std::string scheme = Resource(nullptr, "html", "MARKUPSCHEME");
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: 0 means a match, npos none.
    EXPECT_EQ(scheme.rfind("<MEROVANCESGML VERSION=0.0>", 0), 0u);
    EXPECT_EQ(Resource(nullptr, MAKEINTRESOURCEA(101), "REGISTRY"), "HKCR\n{\n}\n");
    EXPECT_EQ(Resource(nullptr, "#101", "registry"), "HKCR\n{\n}\n");
}

TEST(Resources, AStaticLibraryBringsItsResourcesIntoTheProgram) {
    // A static library has no module handle of its own, so its data is looked up under the
    // program's null handle.
    EXPECT_EQ(Resource(nullptr, MAKEINTRESOURCEA(1), "LibraryData"), "from the library");
}

// C linkage lets these declarations refer to the functions in the shared library although they
// stand in an unnamed namespace.
extern "C" HMODULE MvTestModuleHandle();
extern "C" HANDLE MvTestModuleEvent();
extern "C" void MvTestModuleSetError(DWORD error);

TEST(Resources, ASharedLibraryIsAModuleWithResourcesOfItsOwn) {
    HMODULE library = MvTestModuleHandle();
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library, GetModuleHandleA(nullptr));
    EXPECT_EQ(GetModuleHandleA("libmv_win32_test_module.so"), library);
    // Both modules have a REGISTRY resource numbered 101, so only the handle decides which text
    // comes back.
    EXPECT_EQ(Resource(library, MAKEINTRESOURCEA(101), "REGISTRY"), "HKCR\n{\n  ForceRemove Library\n}\n");
    EXPECT_EQ(Resource(nullptr, MAKEINTRESOURCEA(101), "REGISTRY"), "HKCR\n{\n}\n") << "the program's own";
    char path[4096];
    const DWORD length = GetModuleFileNameA(library, path, sizeof path);
    EXPECT_NE(std::string(path, length).find("/libmv_win32_test_module.so"), std::string::npos);
}

TEST(Modules, HandlesAndErrorsCrossModuleBoundaries) {
    HANDLE event = MvTestModuleEvent();
    ASSERT_NE(event, nullptr);
    // The library creates its event already set, so a wait with no timeout succeeds at once. It
    // can do so only if the program and the library share one set of handles; the error code below
    // needs the same sharing.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(event));
    MvTestModuleSetError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

struct LanguageCase {
    WORD language;
    const char* expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << "language " << c.language; }

class ResourceLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ResourceLanguage, FallsBackToNeutral) {
    EXPECT_EQ(Resource(nullptr, MAKEINTRESOURCEA(7), RT_RCDATA, GetParam().language), GetParam().expected);
}

// Of these three languages only 0x0411 has an entry of its own; the other two end at the neutral
// one.
INSTANTIATE_TEST_SUITE_P(Cases, ResourceLanguage,
                         ::testing::Values(LanguageCase{0x0411, "japanese"}, LanguageCase{0x0409, "neutral"},
                                           LanguageCase{0x0C0A, "neutral"}));

TEST(Resources, MissingTypesNamesAndOtherModulesAreReported) {
    // The name comes second and the type third. Here the type is unknown; in the next lookup the
    // type exists but has no such name, and the error code tells the two apart.
    EXPECT_EQ(FindResourceA(nullptr, "HTML", "NoSuchType"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResourceA(nullptr, "XML", "MarkupScheme"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceA(GetModuleHandleA("libc.so.6"), "HTML", "MarkupScheme"), nullptr)
        << "the resources belong to the program, not to every module";
}

struct StringCase {
    LANGID uiLanguage;
    UINT id;
    std::u16string expected;
};

void PrintTo(const StringCase& c, std::ostream* os) { *os << "language " << c.uiLanguage << ", string " << c.id; }

class StringResource : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringResource, ComesInTheThreadLanguageWithFallback) {
    const auto& c = GetParam();
    SetThreadUILanguage(c.uiLanguage);
    WCHAR buffer[64];
    const int length = LoadStringW(nullptr, c.id, buffer, 64);
    EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(length)), c.expected);
}

// The search tries the exact language, then its primary language, then English. The primary
// language is the low ten bits: 0x0807 & 0x3FF is 7, German. An id that lies in a block but has no
// text gives length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringResource,
    ::testing::Values(StringCase{0x0411, 131, u"こんにちは"},    // requested language
                      StringCase{0x0807, 131, u"Hallo"},         // Swiss German: its primary language
                      StringCase{0x040C, 131, u"Hello"},         // French: none, English
                      StringCase{0x0411, 200, u"Only English"},  // missing in Japanese: English
                      StringCase{0x0409, 130, u"5.0.5.1571"},
                      StringCase{0x0409, 201, u"Two\nlines\tand a tab"},
                      StringCase{0x0409, 132, u""}));  // in the block, but not defined

TEST(StringResource, NarrowFormIsUtf8AndNeverCutsACharacter) {
    SetThreadUILanguage(0x0411);
    char buffer[7];
    // Each of these characters takes three bytes in UTF-8. Seven bytes leave six beside the
    // terminating zero, so two of the five characters fit, and the result counts bytes without the
    // zero.
    EXPECT_EQ(LoadStringA(nullptr, 131, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer), "\xe3\x81\x93\xe3\x82\x93");  // こん
    // A failed load also empties the buffer, which still held the text from the call before.
    EXPECT_EQ(LoadStringA(nullptr, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST(StringResource, ZeroSizeGivesThePointerToTheText) {
    SetThreadUILanguage(0x0409);
    const WCHAR* text = nullptr;
    // With size 0 the buffer argument is really the address of a pointer, hence the cast. The call
    // stores there where the text lies, and the caller must use the returned length instead of
    // looking for a zero.
    const int length = LoadStringW(nullptr, 131, reinterpret_cast<LPWSTR>(&text), 0);
    ASSERT_EQ(length, 5);
    EXPECT_EQ(std::u16string(text, 5), u"Hello");
    // Language 0 drops the thread's own choice, so the user's default applies again.
    SetThreadUILanguage(0);
    EXPECT_EQ(GetThreadUILanguage(), GetUserDefaultUILanguage());
}

TEST(Language, LocaleNamesGiveWindowsLanguageNumbers) {
    EXPECT_EQ(mv::LanguageFromLocaleName("ja_JP.UTF-8"), 0x0411);
    EXPECT_EQ(mv::LanguageFromLocaleName("en_GB.UTF-8"), 0x0809);
    EXPECT_EQ(mv::LanguageFromLocaleName("de_DE@euro"), 0x0407);
    EXPECT_EQ(mv::LanguageFromLocaleName("C"), 0x0409);
    // The default is asked for after the change, so a value fixed earlier in the process would
    // fail here.
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0411);
    EXPECT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())), LANG_JAPANESE);
    unsetenv("LC_ALL");
}

// The resource compiler refuses malformed input instead of guessing.
class ResourceCompiler : public ::testing::Test {
protected:
    // Writes the table and a one-line list, made of the given prefix and the table's path, then
    // returns the raw status from system(). That is nonzero for any failure, even if the command
    // cannot start, and the error output is thrown away.
    int Compile(const std::string& list, const std::string& table) {
        mv::testing::WriteFile(dir_ / "table.txt", table);
        mv::testing::WriteFile(dir_ / "list", list + (dir_ / "table.txt").string() + "\n");
        const std::string command = std::string(MV_PYTHON) + " " + MV_RESOURCE_COMPILER + " --list " +
                                    (dir_ / "list").string() + " --output " + (dir_ / "out.cpp").string() +
                                    " 2>/dev/null";
        return std::system(command.c_str());
    }
    mv::testing::TempDir dir_;
};

TEST_F(ResourceCompiler, RejectsDuplicateIdsLinesWithoutATabAndIncompleteEntries) {
    // The valid table must succeed first: it shows that the command itself runs, so the failures
    // below come from the input.
    EXPECT_EQ(Compile("STRINGTABLE:1033=", "1\tone\n2\ttwo\n"), 0);
    EXPECT_NE(Compile("STRINGTABLE:1033=", "1\tone\n1\tagain\n"), 0);
    EXPECT_NE(Compile("STRINGTABLE:1033=", "1 no tab\n"), 0);
    EXPECT_NE(Compile("JUSTATYPE=", "x"), 0);
}

}  // namespace
