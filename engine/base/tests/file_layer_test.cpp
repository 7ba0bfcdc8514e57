// File exceptions, the C run-time wrappers, the path buffer and the text-file
// tool.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <typeinfo>

#include "engine/base/file_exceptions.h"
#include "engine/base/stdfile.h"
#include "platform/win32/crt_io.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

using mv::testing::ReadFile;
using mv::testing::TempDir;
using mv::testing::WriteFile;

// The limit counts the dots. A name of 260 fits whole, while 261 is the shortest that is cut: 257
// characters stay and "..." brings the result back to 260, so four characters are lost.
TEST(FileException, LongNamesAreCutToTwoHundredSixtyCharacters) {
    struct Case {
        std::size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {0, ""},
        {260, std::string(260, 'n')},
        {261, std::string(257, 'n') + "..."},
        {1000, std::string(257, 'n') + "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string name(c.length, 'n');
        try {
            // Thrown as the subclass and caught as the base by reference, so name and number are
            // shown to be readable by a handler that knows only FileException.
            throw FileAccessDenied(name.c_str());
        } catch (const FileException& e) {
            EXPECT_STREQ(e.FileName(), c.expected.c_str());
            EXPECT_EQ(e.ErrorNumber(), 13);
        }
    }
    // A null name reads back as an empty string, so handlers may print the name without testing
    // the pointer.
    EXPECT_STREQ(FileException(nullptr, 5).FileName(), "");
}

// 13, 24 and 28 are the values of EACCES, EMFILE and ENOSPC. The other classes report 0, so only
// their type tells a handler what happened.
TEST(FileException, SubclassesCarryTheirFixedNumbers) {
    EXPECT_EQ(FileAccessDenied("f").ErrorNumber(), 13);
    EXPECT_EQ(TooManyFilesOpened("f").ErrorNumber(), 24);
    EXPECT_EQ(FileNoSpaceError("f").ErrorNumber(), 28);
    EXPECT_EQ(FileNotFoundException("f").ErrorNumber(), 0);
    EXPECT_EQ(CorruptFile("f").ErrorNumber(), 0);
    EXPECT_EQ(CorruptDictionary().ErrorNumber(), 0);
    EXPECT_STREQ(CorruptDictionary().FileName(), "");
}

// ENOENT gives the plain FileException with its number kept, not FileNotFoundException, whose
// number is 0. A handler for a missing file has to look at the number here.
TEST(ThrowFileErrorFromErrno, PicksTheSubclassOfTheErrorNumber) {
    struct Case {
        int error;
        // A type_info cannot be copied, so the case holds a reference; the object that typeid
        // names lives until the program ends.
        const std::type_info& type;
    };
    const Case cases[] = {
        {EACCES, typeid(FileAccessDenied)}, {EMFILE, typeid(TooManyFilesOpened)},
        {ENOSPC, typeid(FileNoSpaceError)}, {ENOENT, typeid(FileException)},
        {EISDIR, typeid(FileException)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Set directly before the call, since library calls in between, such as those behind the
        // trace, may change errno.
        errno = c.error;
        try {
            ThrowFileErrorFromErrno("file.dat");
        } catch (const FileException& e) {
            EXPECT_EQ(typeid(e), c.type);
            EXPECT_EQ(e.ErrorNumber(), c.error);
            EXPECT_STREQ(e.FileName(), "file.dat");
        }
    }
}

// Runs an open that must throw and returns what it threw.
template <class Open>
FileException Thrown(Open open) {
    try {
        open();
    } catch (const FileException& e) {
        // The exception is caught by reference, so typeid sees the type that was really thrown and
        // a subclass would fail the check.
        EXPECT_EQ(typeid(e), typeid(FileException)) << "descriptor opens never pick a subclass";
        // The return copies only the FileException part, which is the whole object once the type
        // check above has held.
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    // Reached only when nothing was thrown. The failure is already recorded; this value just lets
    // the caller go on.
    return FileException("");
}

TEST(DescriptorOpens, FailuresCarryTheNameAndTheirErrorNumber) {
    TempDir dir;
    const std::string folder = dir.path().string();
    // The parent directory is absent too, so even the call that creates files must fail: it can
    // make the file but not the directory.
    const std::string missing = (dir / "no-such-dir" / "file").string();

    // A directory cannot be opened for writing, which gives EISDIR even though the path exists.
    FileException update = Thrown([&] { OpenFileForUpdate(folder.c_str()); });
    EXPECT_EQ(update.ErrorNumber(), EISDIR);
    EXPECT_EQ(update.FileName(), folder);
    EXPECT_EQ(Thrown([&] { OpenFileForUpdate(missing.c_str()); }).ErrorNumber(), ENOENT);
    EXPECT_EQ(Thrown([&] { CreateFileTruncated(missing.c_str()); }).ErrorNumber(), ENOENT);
    // The read-only open reports 0 for the same path that gives ENOENT above, so its callers
    // cannot learn the reason from the number.
    EXPECT_EQ(Thrown([&] { OpenFileReadOnly(missing.c_str()); }).ErrorNumber(), 0);
}

TEST(DescriptorOpens, CreateFileTruncatedEmptiesAnExistingFile) {
    TempDir dir;
    const std::string path = (dir / "data").string();
    WriteFile(path, "old contents");
    // The new text is shorter than the old one, so bytes of "old contents" would show up behind
    // "new" if the file were not emptied first.
    int fd = CreateFileTruncated(path.c_str());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(ReadFile(path), "new");

    // Opening for update must keep the contents and start at the first byte; otherwise the read
    // below would not return "new".
    fd = OpenFileForUpdate(path.c_str());
    // One byte more than is read, and zeroed, so that the three bytes end in a NUL for the string
    // comparison.
    char buffer[4] = {};
    EXPECT_EQ(::read(fd, buffer, 3), 3);
    EXPECT_STREQ(buffer, "new");
    ::close(fd);
}

// Closes the stream when its owner leaves scope, also when a failed ASSERT returns early from the
// test.
struct StreamCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

TEST(OpenSharedFile, CreatesAMissingFileEmpty) {
    TempDir dir;
    const std::string path = (dir / "new.dat").string();
    // With fopen, "r+b" fails on a missing file. OpenSharedFile creates it instead, so callers
    // need no separate create step.
    Stream stream(OpenSharedFile(path.c_str(), "r+b", 0));
    ASSERT_TRUE(stream);
    EXPECT_EQ(FileLength(stream.get()), 0);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(OpenSharedFile, KeepsTheContentsOfAnExistingFile) {
    TempDir dir;
    const std::string path = (dir / "kept.dat").string();
    WriteFile(path, "keep me");
    {
        // The inner block closes this stream before the next open, so the only sharing conflict in
        // the test is the one with the holder.
        Stream stream(OpenSharedFile(path.c_str(), "r+b", 0));
        ASSERT_TRUE(stream);
        EXPECT_EQ(FileLength(stream.get()), 7);
    }
    // Another open denies reading: the failed open must not be answered by
    // re-creating (and so truncating) the file through a write-only open,
    // which that share mode would let through.
    int holder = _sopen(path.c_str(), _O_RDWR | _O_BINARY, _SH_DENYRD);
    ASSERT_GE(holder, 0);
    EXPECT_THROW(OpenSharedFile(path.c_str(), "r+b", _SH_DENYNO), FileAccessDenied);
    _close(holder);
    // An empty file here would mean that the refused open had truncated it.
    EXPECT_EQ(ReadFile(path), "keep me");
}

// Two failures that creating a file cannot cure: a parent directory that does not exist, and a
// path that is itself a directory.
TEST(OpenSharedFile, FailuresThrowWithoutLeavingAFileBehind) {
    TempDir dir;
    const std::string missingDir = (dir / "absent" / "f.dat").string();
    try {
        OpenSharedFile(missingDir.c_str(), "r+b", 0);
        ADD_FAILURE() << "nothing thrown";
    } catch (const FileException& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        EXPECT_EQ(e.FileName(), missingDir);
    }
    const std::string folder = dir.path().string();
    try {
        OpenSharedFile(folder.c_str(), "r+b", 0);
        ADD_FAILURE() << "nothing thrown";
    } catch (const FileException& e) {
        EXPECT_EQ(e.ErrorNumber(), EISDIR);
    }
}

// A file that already exists is an expected answer and gives null; other failures throw. Callers
// therefore need both a null test and a handler.
TEST(CreateNewFile, CreatesOnceAndThrowsOnlyForRealFailures) {
    TempDir dir;
    const std::string path = (dir / "fresh").string();
    {
        Stream stream(CreateNewFile(path.c_str(), "w+b"));
        // The block ends before the second call, so "abc" is committed and the stream closed when
        // the contents are checked.
        ASSERT_TRUE(stream);
        std::fputs("abc", stream.get());
        EXPECT_EQ(FlushAndCommit(stream.get()), 0);
    }
    // Mode "w+b" would truncate the file under fopen, yet the old contents must survive the
    // refused call.
    EXPECT_EQ(CreateNewFile(path.c_str(), "w+b"), nullptr);
    EXPECT_EQ(ReadFile(path), "abc");

    const std::string missingDir = (dir / "absent" / "f").string();
    try {
        CreateNewFile(missingDir.c_str(), "w+b");
        ADD_FAILURE() << "nothing thrown";
    } catch (const FileException& e) {
        EXPECT_EQ(typeid(e), typeid(FileException));
        // 2 is ENOENT, from the absent parent directory.
        EXPECT_EQ(e.ErrorNumber(), 2);
    }
}

TEST(FileLength, KeepsThePosition) {
    TempDir dir;
    const std::string path = (dir / "ten").string();
    WriteFile(path, "0123456789");
    Stream stream(OpenFile(path.c_str(), "rb"));
    ASSERT_TRUE(stream);
    // Moved off both ends on purpose: a length found by seeking to the end must return to 4, or
    // the next character read would not be '4'.
    std::fseek(stream.get(), 4, SEEK_SET);
    EXPECT_EQ(FileLength(stream.get()), 10);
    EXPECT_EQ(std::fgetc(stream.get()), '4');
    // OpenFile neither creates nor throws for a missing file, unlike OpenSharedFile; callers must
    // test for null.
    EXPECT_EQ(OpenFile((dir / "missing").string().c_str(), "rb"), nullptr);
}

TEST(PathBuffer, JoinsWithOneSeparatorAndCutsAt512) {
    struct Case {
        std::string directory, name, expected;
    };
    // Either slash at the end of the directory counts as the separator, and an empty directory
    // adds none. In the last case 510 characters, the separator and "n" make 512, so "ame" is
    // dropped.
    const Case cases[] = {
        {"/data/dicts", "user.mvuej", "/data/dicts/user.mvuej"},
        {"/data/dicts/", "user.mvuej", "/data/dicts/user.mvuej"},
        {"C:\\dicts\\", "user.mvuej", "C:\\dicts\\user.mvuej"},
        {"", "user.mvuej", "user.mvuej"},
        {std::string(510, 'd'), "name", std::string(510, 'd') + "/n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory + " + " + c.name);
        PathBuffer joined = PathBuffer::Join(c.directory.c_str(), c.name.c_str());
        EXPECT_EQ(joined.c_str(), c.expected);
    }
    PathBuffer assigned;
    // Assign cuts at the same limit as Join: of 600 characters 512 stay, without a sign that the
    // rest was lost.
    assigned.Assign(std::string(600, 'p').c_str());
    EXPECT_EQ(assigned.size(), 512u);
}

TEST(StdfileTool, ReadsLinesAsATextStream) {
    struct Case {
        std::string contents;
        std::vector<std::string> lines;
    };
    // A line feed ends a line and does not start another, so "one\n" is one line and "\n" one
    // empty line. A last line without a line feed still counts, and the carriage return of a CR LF
    // pair is removed.
    const Case cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
        {"one\n", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"\n", {""}},
    };
    TempDir dir;
    const std::string path = (dir / "list.mvinf").string();
    for (const Case& c : cases) {
        // Printed in escaped form, so that the line ends which tell the cases apart are visible in
        // a failure message.
        SCOPED_TRACE(::testing::PrintToString(c.contents));
        WriteFile(path, c.contents);
        std::vector<std::string> lines;
        EXPECT_TRUE(StdfileTool().ReadFile(path.c_str(), lines));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(StdfileTool, MissingFileLeavesTheListUntouchedAndWritesRoundTrip) {
    TempDir dir;
    std::vector<std::string> lines{"kept"};
    StdfileTool tool;
    // False is the only sign of a missing file; the caller's list is neither cleared nor filled.
    EXPECT_FALSE(tool.ReadFile((dir / "missing").string().c_str(), lines));
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});

    const std::string path = (dir / "written").string();
    ASSERT_TRUE(tool.WriteFile(path.c_str(), {"first", ""}));
    ASSERT_TRUE(tool.AppendFile(path.c_str(), {"third"}));
    // Each line is written with CR LF, the last one too, so appended text starts on a line of its
    // own. The empty string becomes a bare CR LF and is read back as an empty line.
    EXPECT_EQ(ReadFile(path), "first\r\n\r\nthird\r\n");
    std::vector<std::string> read;
    EXPECT_TRUE(tool.ReadFile(path.c_str(), read));
    EXPECT_EQ(read, (std::vector<std::string>{"first", "", "third"}));
}

}  // namespace
}  // namespace mv
