/*
 * Checks the byte-level rules under the editor's paste, copy and export, without a window. Table
 * cases cover how much of a paste fits, how UTF-16 text turns into code page 932 bytes, and how
 * the two texts are joined with or without labels. The Export tests then replace real files in a
 * temporary folder of their own. After a refused or failed write they expect the old bytes and no
 * extra file.
 */
#include "examples/applet/example_text.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

const std::string kWa = "\x98\x61";  // 和: its trail byte is the letter a

TEST(ExampleText, PasteTakesWholeCharactersWithinTheLimit) {
    struct Case {
        std::string clipboard;
        long limit;
        // Bytes that stay in the field once the selection is gone, not the free room: limit 64
        // with 62 staying leaves 2.
        long remaining;
        std::size_t taken;
        bool beep;
    };
    const Case cases[] = {
        {kWa + kWa + kWa, 64, 62, 2, true},
        {kWa, 64, 63, 0, true},
        {std::string(100, 'x'), 2048, 0, 100, false},  // the whole text selected
        {"abc", 64, 64, 0, true},
        {"abc", 0, 5000, 3, false},                    // no limit
        {"a" + kWa, 64, 62, 1, true},
        {"\x82", 64, 0, 0, false},                     // a lone lead byte at the end
    };
    for (const Case& c : cases) {
        bool beep = false;
        EXPECT_EQ(PasteLength(c.clipboard, c.limit, c.remaining, beep), c.taken) << c.limit << " " << c.remaining;
        EXPECT_EQ(beep, c.beep);
    }
}

TEST(ExampleText, FieldAndClipboardBytes) {
    std::string bytes;
    ASSERT_TRUE(FieldBytes(u"x\ny", bytes));
    EXPECT_EQ(bytes, "x\r\ny");
    // A character without a code makes the conversion fail here, while ClipboardText puts a
    // question mark in its place.
    EXPECT_FALSE(FieldBytes(u"한", bytes));
    // Two bytes for あ and two for the line break, which counts as CR LF.
    EXPECT_EQ(FieldLength(u"あ\n"), 4u);
    EXPECT_EQ(ClipboardText(u"a한b", false), "a?b");
    EXPECT_EQ(ClipboardText(u"one\ntwo", false), "one\r\ntwo");
    EXPECT_EQ(ClipboardText(u"one\ntwo", true), "one");
}

TEST(ExampleText, LabelledAndComposedTexts) {
    const std::string ja = "\x98\x61\x95\xB6\x81\x46", en = "\x89\x70\x95\xB6\x81\x46";
    struct Case {
        std::string j, e, plain, japaneseFirst, englishFirst;
    };
    // A trailing CR LF in the first text counts toward the plain gap, so both a and a CR LF give
    // the same result. The labelled texts keep it and still add their own break, and the empty
    // last line gets no label.
    const Case cases[] = {
        {"x\r\ny", "", "x\r\ny", ja + "x\r\n" + ja + "y", ja + "x\r\n" + ja + "y"},
        {"a", "b", "a\r\n\r\nb", ja + "a\r\n" + en + "b", en + "b\r\n" + ja + "a"},
        {"a\r\n", "b", "a\r\n\r\nb", ja + "a\r\n\r\n" + en + "b", en + "b\r\n" + ja + "a\r\n"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeExampleClipboardText(c.j, c.e, 0), c.plain);
        // Each call stands alone: nothing grows from one call to the next.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(ComposeJapaneseFirstText(c.j, c.e), c.japaneseFirst);
            EXPECT_EQ(ComposeEnglishFirstText(c.j, c.e), c.englishFirst);
        }
    }
    // The last argument picks the texts: 0 joins both, 1 takes the first, 2 the second.
    EXPECT_EQ(ComposeExampleClipboardText("a", "b", 1), "a");
    EXPECT_EQ(ComposeExampleClipboardText("a", "b", 2), "b");
}

class Export : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Counts every entry in the folder, so a leftover temporary file would raise the number.
    std::size_t Files() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                                      std::filesystem::directory_iterator()));
    }
    testing::TempDir dir_;
};

TEST_F(Export, ReplacesTheFileKeepingItsMode) {
    const std::string path = Path("out.txt");
    testing::WriteFile(path, "old old old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(ReplaceFileContents(path, "\x82\xA0\r\n\r\na"));
    EXPECT_EQ(testing::ReadFile(path), "\x82\xA0\r\n\r\na");
    struct stat status;
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(Files(), 1u);
}

TEST_F(Export, BadPlacesLeaveTheOldFileAndNoTemporaryFile) {
    const std::string readOnly = Path("ro.txt");
    testing::WriteFile(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    // In a writable folder a rename could replace even a read-only file, so the refusal must come
    // from the file's own mode. It is expected for root too, which is why the skip comes after it.
    EXPECT_FALSE(ReplaceFileContents(readOnly, "new"));
    EXPECT_EQ(testing::ReadFile(readOnly), "keep");
    EXPECT_EQ(Files(), 1u);
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not hold for root";

    const std::string folder = Path("locked");
    std::filesystem::create_directory(folder);
    testing::WriteFile(folder + "/in.txt", "keep");
    ::chmod(folder.c_str(), 0555);
    EXPECT_FALSE(ReplaceFileContents(folder + "/in.txt", "new"));
    ::chmod(folder.c_str(), 0755);
    // Write permission is back by now, as the temporary folder could not be emptied without it.
    EXPECT_EQ(testing::ReadFile(folder + "/in.txt"), "keep");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(Export, AFullDiskLeavesTheOldFile) {
    const std::string path = Path("big.txt");
    testing::WriteFile(path, "keep");
    // Writing past the size limit raises SIGXFSZ, which would end the process; ignored, it lets
    // the write fail with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. The 4096 bytes
    // cross 1024 partway, as on a disk that fills up.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, so that test output is not held
    // to 1024 bytes.
    const bool replaced = ReplaceFileContents(path, std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(testing::ReadFile(path), "keep");
    EXPECT_EQ(Files(), 1u);
}

}  // namespace
}  // namespace mv::examples
