/*
 * Pins the bookmark archive byte for byte, then the bookmark comparisons, then loading and saving
 * through files. Archives are written from numbered records, and the tests look at fixed offsets,
 * read the bytes back, or alter single bytes of a good archive to see it refused. The file tests
 * add a fixture that points the registry at a temporary folder, because the path is built from
 * registry values.
 */
#include "examples/browser/document/bookmark_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "examples/applet/tests/applet_test_support.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

// Little-endian: bytes 01 80 give 0x8001. The casts to unsigned char keep bytes from 0x80 up from
// turning negative and setting the high bits. at + 1 must lie inside the string.
std::uint16_t WordAt(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}
// Low word first: 70 11 01 00 gives 0x1170 and 0x0001, so 0x11170 or 70000.
std::uint32_t DwordAt(const std::string& bytes, std::size_t at) {
    return WordAt(bytes, at) | (static_cast<std::uint32_t>(WordAt(bytes, at + 2)) << 16);
}

// The index as ID makes each record differ, so a lost or swapped record shows up in a comparison.
std::vector<CBookmarkObject> Numbered(std::size_t count, const std::string& title = "title") {
    std::vector<CBookmarkObject> bookmarks;
    for (std::size_t i = 0; i < count; ++i) bookmarks.emplace_back("tab", "main", "sub", std::to_string(i), title);
    return bookmarks;
}

// Checks both directions, since equal records alone would not show that the bytes are kept. A
// failed ASSERT_TRUE leaves this helper before the dereference, but the calling test goes on.
void ExpectRoundTrip(const std::vector<CBookmarkObject>& bookmarks, const std::string& bytes) {
    const auto read = ReadBookmarkArchive(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, bookmarks);
    EXPECT_EQ(WriteBookmarkArchive(*read), bytes);
}

TEST(BookmarkArchive, CountClassHeaderAndReferences) {
    const auto bookmarks = Numbered(300);
    const std::string bytes = WriteBookmarkArchive(bookmarks);
    EXPECT_EQ(WordAt(bytes, 0), 300);
    EXPECT_EQ(WordAt(bytes, 2), 0xFFFF);
    EXPECT_EQ(WordAt(bytes, 4), 1);
    EXPECT_EQ(WordAt(bytes, 6), 15);
    EXPECT_EQ(bytes.substr(8, 15), "CBookmarkObject");
    // Walk the records: each further one starts with the class reference.
    std::size_t at = 23;
    int references = 0;
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(WordAt(bytes, at), 0x8001) << i;
            at += 2;
            ++references;
        }
        // Fields here are shorter than 255 characters, so each has a one-byte length and the step
        // is 1 plus that length, 4 for "tab".
        for (int field = 0; field < 5; ++field) at += 1 + static_cast<unsigned char>(bytes[at]);
    }
    EXPECT_EQ(references, 299);
    EXPECT_EQ(at, bytes.size());
    ExpectRoundTrip(bookmarks, bytes);
}

// A length below 255 takes one byte; from 255 an FF escape and a word; from 0xFFFE a further FF FF
// and a double word. 70000 is 0x11170, hence 70 11 01 00 after the three FF bytes.
TEST(BookmarkArchive, StringLengthPrefixes) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<CBookmarkObject> one{{"", "", "", "", std::string(c.length, 'x')}};
        const std::string bytes = WriteBookmarkArchive(one);
        // count, class header, four empty strings, then the title.
        const std::size_t titleAt = 2 + 2 + 2 + 2 + 15 + 4;
        EXPECT_EQ(bytes.substr(titleAt, c.prefix.size()), c.prefix);
        EXPECT_EQ(bytes.size(), titleAt + c.prefix.size() + c.length);
        ExpectRoundTrip(one, bytes);
    }
}

TEST(BookmarkArchive, SeventyThousandRecordsTakeTheLongCount) {
    const auto bookmarks = Numbered(70000, "");
    const std::string bytes = WriteBookmarkArchive(bookmarks);
    EXPECT_EQ(WordAt(bytes, 0), 0xFFFF);
    EXPECT_EQ(DwordAt(bytes, 2), 70000u);
    EXPECT_EQ(WordAt(bytes, 6), 0xFFFF);
    ExpectRoundTrip(bookmarks, bytes);
    // 65535 equals the escape word itself, so it is the smallest count that needs the long form.
    EXPECT_EQ(ReadBookmarkArchive(WriteBookmarkArchive(Numbered(0xFFFF, "")))->size(), 0xFFFFu);
}

TEST(BookmarkArchive, AnotherSchemaReadsNoStrings) {
    // The first 4 bytes are the count and the new-class tag, and the 17 from offset 6 the name
    // length and name; the schema word at 4 is replaced between them. Both records come back
    // default-constructed.
    std::string bytes = WriteBookmarkArchive(Numbered(2));
    // Schema 2 and no strings after either class tag.
    std::string other = bytes.substr(0, 4) + std::string("\x02\x00", 2) + bytes.substr(6, 17) + std::string("\x01\x80", 2);
    const auto read = ReadBookmarkArchive(other);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::vector<CBookmarkObject>(2));
}

TEST(BookmarkArchive, MalformedArchivesAreRefused) {
    const std::string good = WriteBookmarkArchive(Numbered(3));
    std::string otherClass = good;
    otherClass[8] = 'D';
    std::string objectReference = good;
    // The first 01 80 is the class reference that opens the second record; clearing its high byte
    // or both bytes gives the tags 0x0001 and 0x0000.
    const std::size_t second = good.find(std::string("\x01\x80", 2));
    objectReference[second + 1] = 0;  // 0x0001: a reference to an object, not a class
    std::string nullObject = good;
    nullObject[second] = 0;
    nullObject[second + 1] = 0;
    std::string wideString = WriteBookmarkArchive({{std::string(300, 'x'), "", "", "", ""}});
    // The length prefix at 23 is FF 2C 01; this makes it FF FE 01, a length of 510 with 304 bytes
    // left.
    wideString[24] = '\xFE';
    for (const std::string& bytes :
         {std::string(), std::string("\x01", 1), good.substr(0, good.size() - 1), otherClass, objectReference,
          nullObject, wideString, std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6)}) {
        EXPECT_FALSE(ReadBookmarkArchive(bytes)) << ::testing::PrintToString(bytes);
    }
    // Every cut of a good archive is refused, none reads past its end.
    for (std::size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(ReadBookmarkArchive(good.substr(0, cut))) << cut;
}

TEST(BookmarkObject, ComparisonsInCodePage932) {
    const CBookmarkObject mark("T", "M", "S", "I", "title");
    EXPECT_EQ(mark.Compare("T", "M", "S", "I", "title"), 0);
    EXPECT_LT(mark.Compare("T", "M", "S", "I", "title2"), 0);
    // M against A decides before the later fields count, although S sorts below Z.
    EXPECT_GT(mark.Compare("T", "A", "Z", "Z", "Z"), 0);
    EXPECT_EQ(mark.CompareID("I"), 0);
    EXPECT_NE(mark.SameID(CBookmarkObject("", "", "", "J", "")), 0);
    // A double-byte character compares as one unit: lead 0x82 then trail 0xA0.
    EXPECT_LT(MultibyteCompare932("\x82\xA0", "\x82\xA1"), 0);
    EXPECT_GT(MultibyteCompare932("\x82\xA0", "a"), 0);
    EXPECT_GT(MultibyteCompare932("ab", "a"), 0);
    // A lead byte at the end stands alone.
    EXPECT_LT(MultibyteCompare932("\x82", "\x82\xA0"), 0);
}

// Both registry values must be written before a path is asked for; folder_ is the folder expected
// from them.
class BookmarkFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        applet::testing::WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP",
                                     "Merovance\\TenzoIP");
        applet::testing::WriteString(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoIP", "UserPathRoot",
                                     dir_.path().string());
        folder_ = dir_.path() / "Merovance" / "TenzoIP" / "PiloExampleBrowser";
    }

    mv::testing::TempDir dir_;
    std::filesystem::path folder_;
};

TEST_F(BookmarkFileTest, ThePathIsTheDataFolderAndTheSetupValue) {
    // Without the setup value there is no path at all, which is different from a value that is
    // empty.
    EXPECT_EQ(BookmarkFilePath(), "");
    applet::testing::WriteString(HKEY_LOCAL_MACHINE, kBrowserMachineKey, kUserBookMarkValue, "bookmark.dat");
    EXPECT_EQ(BookmarkFilePath(), (folder_ / "bookmark.dat").string());
    applet::testing::WriteString(HKEY_LOCAL_MACHINE, kBrowserMachineKey, kUserBookMarkValue, "");
    const std::string folderOnly = BookmarkFilePath();
    EXPECT_EQ(folderOnly, folder_.string() + "/");
    // An empty value names the folder: nothing is read, nothing written.
    std::vector<CBookmarkObject> bookmarks = Numbered(1);
    EXPECT_EQ(LoadBookmarkFile(folderOnly, bookmarks), BookmarkLoad::kUnreadable);
    EXPECT_TRUE(bookmarks.empty());
    EXPECT_FALSE(SaveBookmarkFile(folderOnly, Numbered(1)));
    EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

TEST_F(BookmarkFileTest, WrittenThroughATemporaryFileAndReadBack) {
    const std::string path = (dir_.path() / "bookmark.dat").string();
    std::vector<CBookmarkObject> bookmarks;
    EXPECT_EQ(LoadBookmarkFile(path, bookmarks), BookmarkLoad::kNoFile);
    EXPECT_EQ(LoadBookmarkFile("", bookmarks), BookmarkLoad::kNoFile);
    ASSERT_TRUE(SaveBookmarkFile(path, Numbered(3)));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(mv::testing::ReadFile(path), WriteBookmarkArchive(Numbered(3)));
    EXPECT_EQ(LoadBookmarkFile(path, bookmarks), BookmarkLoad::kLoaded);
    EXPECT_EQ(bookmarks, Numbered(3));
    // Read as an archive, "ga" is the count 0x6167 and "rb" is no class tag. The three records
    // loaded before must be dropped, not kept.
    mv::testing::WriteFile(path, "garbage");
    EXPECT_EQ(LoadBookmarkFile(path, bookmarks), BookmarkLoad::kUnreadable);
    EXPECT_TRUE(bookmarks.empty());
    EXPECT_FALSE(SaveBookmarkFile((dir_.path() / "missing" / "bookmark.dat").string(), Numbered(1)));
}

}  // namespace
}  // namespace mv::examples
