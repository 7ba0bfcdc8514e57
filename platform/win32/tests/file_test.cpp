/*
 * Exercises the Win32 file calls and the runtime's descriptor calls against real files in a
 * temporary folder. Tests usually prepare content with the testsupport helpers, act through
 * handles, and then look at the disk by independent means, so a call is not judged by its own
 * report alone. Parameter tables cover creation dispositions and share modes. Error codes are part
 * of the expected behaviour and are read before any later call can replace them.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/win32/files.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so fixed names such as "f" do not collide between
// tests.
class Files : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    mv::testing::TempDir dir_;
};

TEST_F(Files, MappedViewShowsTheFileAndOutlivesItsHandles) {
    const std::string content = "compiled dictionary bytes";
    mv::testing::WriteFile(dir_ / "dict.sd", content);
    HANDLE file = CreateFileA(Path("dict.sd").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A nonzero start shows that GetFileSize really writes the high half.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(file, &high), content.size());
    EXPECT_EQ(high, 0u);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    // The view alone must keep the content reachable: both handles are closed before the first
    // read through it.
    CloseHandle(mapping);
    CloseHandle(file);
    EXPECT_EQ(std::string(static_cast<const char*>(view), content.size()), content);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The address no longer belongs to a view, so a second unmap is an error and not a silent
    // success.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(Files, MappingRefusesEmptyFilesMisalignedOffsetsAndWritesToReadOnlyMappings) {
    mv::testing::WriteFile(dir_ / "empty", "");
    mv::testing::WriteFile(dir_ / "small", "abc");
    mv::UniqueHandle empty(CreateFileA(Path("empty").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
    // Size 0 asks for a mapping as large as the file, and an empty file leaves nothing to map.
    EXPECT_EQ(CreateFileMappingA(empty.get(), nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);

    mv::UniqueHandle small(CreateFileA(Path("small").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                       nullptr));
    mv::UniqueHandle mapping(CreateFileMappingA(small.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    ASSERT_TRUE(mapping);
    // A view must start at a multiple of the allocation granularity, which rules out offset 1.
    EXPECT_EQ(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 1, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    EXPECT_EQ(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The mapping is as long as the file, 3 bytes, so a view of 4 does not fit.
    EXPECT_EQ(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 4), nullptr) << "beyond the mapping";
}

TEST_F(Files, NamedMemoryMappingIsSharedBetweenViews) {
    mv::UniqueHandle first(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "shared-area"));
    // Opening an existing name succeeds and returns a usable handle; only the last error tells
    // that the area was already there, so it is read before anything else is called.
    mv::UniqueHandle second(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "shared-area"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* a = static_cast<char*>(MapViewOfFile(first.get(), FILE_MAP_WRITE, 0, 0, 0));
    auto* b = static_cast<char*>(MapViewOfFile(second.get(), FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(a && b);
    // Written through one view and read through the other, which works only if both show the same
    // memory.
    std::strcpy(a, "hello");
    EXPECT_STREQ(b, "hello");
    UnmapViewOfFile(a);
    UnmapViewOfFile(b);
}

// One creation disposition tried with or without the file present. error is checked on success as
// well, because some dispositions use it to say that the file already existed.
struct DispositionCase {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    const char* contentAfter;  // null: no file
};

void PrintTo(const DispositionCase& c, std::ostream* os) {
    *os << "disposition " << c.disposition << (c.exists ? " on an existing file" : " on no file");
}

// Files is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Disposition : public Files, public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(Disposition, OpensCreatesOrTruncatesAsWindowsDoes) {
    const auto& c = GetParam();
    if (c.exists) mv::testing::WriteFile(dir_ / "f", "old");
    HANDLE file = CreateFileA(Path("f").c_str(), GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    // Read ahead of CloseHandle and the content check, either of which could change it.
    EXPECT_EQ(GetLastError(), c.error);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (c.contentAfter) EXPECT_EQ(mv::testing::ReadFile(dir_ / "f"), c.contentAfter);
    else EXPECT_FALSE(fs::exists(dir_ / "f"));
}

// CREATE_ALWAYS and OPEN_ALWAYS both succeed on an existing file with ERROR_ALREADY_EXISTS, but
// the first leaves it empty and the second keeps "old". CREATE_NEW fails there and must not touch
// the content.
INSTANTIATE_TEST_SUITE_P(Cases, Disposition,
                         ::testing::Values(DispositionCase{CREATE_NEW, false, true, ERROR_SUCCESS, ""},
                                           DispositionCase{CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
                                           DispositionCase{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
                                           DispositionCase{CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
                                           DispositionCase{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
                                           DispositionCase{OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
                                           DispositionCase{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
                                           DispositionCase{TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""}));

TEST_F(Files, MissingFolderIsReportedAsAPathNotFound) {
    // The error depends on which part is absent: a missing parent folder gives the path error, a
    // missing last component the file error.
    EXPECT_EQ(CreateFileA(Path("no/such/file").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA(Path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Two opens of the same file, the first still held while the second is tried.
struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOpens;
};

void PrintTo(const ShareCase& c, std::ostream* os) {
    *os << std::hex << "first " << c.firstAccess << "/" << c.firstShare << ", second " << c.secondAccess << "/"
        << c.secondShare;
}

class ShareModes : public Files, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareModes, ASecondOpenHonoursTheFirstOnesShareMode) {
    const auto& c = GetParam();
    mv::testing::WriteFile(dir_ / "f", "x");
    mv::UniqueHandle first(
        CreateFileA(Path("f").c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr));
    // Without a successful first open the second would meet no claim, and the case would prove
    // nothing.
    ASSERT_NE(first.get(), INVALID_HANDLE_VALUE);
    HANDLE second = CreateFileA(Path("f").c_str(), c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    else EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

// Short names to keep the table below readable: R and W are access, SR and SW are sharing.
constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
// Sharing is checked in both directions: the first open must share what the second asks for, and
// the second must share what the first already has. With W, SR | SW followed by R, SR the first
// open permits reading, yet the second does not share the writing in progress, so it fails.
INSTANTIATE_TEST_SUITE_P(Cases, ShareModes,
                         ::testing::Values(ShareCase{R, SR, R, SR, true}, ShareCase{R, SR, W, SR | SW, false},
                                           ShareCase{R, SR | SW, W, SR | SW, true}, ShareCase{R, 0, R, SR | SW, false},
                                           ShareCase{W, SR, R, SR | SW, true}, ShareCase{W, SR, W, SR | SW, false},
                                           ShareCase{W, SR | SW, R, SR, false},
                                           ShareCase{R | W, SR | SW, R | W, SR | SW, true}));

TEST_F(Files, ASharingViolationLeavesTheFileUntruncated) {
    mv::testing::WriteFile(dir_ / "f", "keep");
    // Shares reading only, and stays open to the end of the test so that both attempts to write
    // run into it.
    mv::UniqueHandle reader(CreateFileA(Path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
    // CREATE_ALWAYS would empty the file. The share check has to come before the truncation, or a
    // refused open would already have destroyed the content; _O_TRUNC below follows the same rule.
    EXPECT_EQ(CreateFileA(Path("f").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(_sopen(Path("f").c_str(), _O_WRONLY | _O_TRUNC, _SH_DENYNO), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(mv::testing::ReadFile(dir_ / "f"), "keep");
}

TEST_F(Files, RuntimeOpenTranslatesFlagsAndSharing) {
    const std::string path = Path("log.txt");
    // _SH_DENYWR lets others read but not write for as long as the descriptor is open. The runtime
    // calls report a sharing conflict as EACCES in errno.
    const int fd = _sopen(path.c_str(), _O_CREAT | _O_WRONLY | _O_BINARY | _O_APPEND, _SH_DENYWR,
                          _S_IREAD | _S_IWRITE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "ab", 2), 2);
    EXPECT_EQ(_sopen(path.c_str(), _O_RDWR, _SH_DENYNO), -1) << "writing is denied to others";
    EXPECT_EQ(errno, EACCES);
    const int reader = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(reader, 0) << "reading is not";
    EXPECT_EQ(_filelength(reader), 2);
    char buffer[4] = {};
    // Asks for 4 bytes and gets the 2 that exist; a short count at the end of the file is not an
    // error.
    EXPECT_EQ(_read(reader, buffer, 4), 2);
    _close(reader);
    _close(fd);
    // The same open that was refused above now succeeds, since closing fd dropped its claim on the
    // file.
    const int again = _sopen(path.c_str(), _O_RDWR, _SH_DENYNO);
    EXPECT_GE(again, 0) << "the claim ended with the descriptor";
    _close(again);
    EXPECT_EQ(_open(Path("missing").c_str(), _O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    // A stream opened with a share mode holds the same kind of claim as a descriptor, until
    // fclose.
    FILE* stream = _fsopen(path.c_str(), "rb", _SH_DENYWR);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(_sopen(path.c_str(), _O_WRONLY, _SH_DENYNO), -1);
    std::fclose(stream);
}

TEST_F(Files, TempPathFollowsTmpdirAndTempFileNamesAreFreshFiles) {
    // Points the temporary path at this test's own folder.
    setenv("TMPDIR", dir_.path().c_str(), 1);
    char path[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, path);
    EXPECT_EQ(std::string(path), dir_.path().string() + "/");
    EXPECT_EQ(length, std::strlen(path));
    // The two results count differently: on success the length leaves out the NUL, while for a
    // short buffer the size needed includes it, hence length + 1.
    EXPECT_EQ(GetTempPathA(3, path), length + 1) << "too small: the size needed";

    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        char name[MAX_PATH];
        // With number 0 the call picks an unused number and creates the file, so repeated calls
        // cannot return the same name. Just the first three characters of the prefix are used,
        // "mvt" out of "mvtmp".
        ASSERT_NE(GetTempFileNameA(dir_.path().c_str(), "mvtmp", 0, name), 0u);
        EXPECT_TRUE(fs::exists(name));
        EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "mvt");
        EXPECT_EQ(fs::path(name).extension(), ".tmp");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
    char name[MAX_PATH];
    // A nonzero number goes into the name in hexadecimal and is returned, without a look at the
    // disk.
    EXPECT_EQ(GetTempFileNameA(dir_.path().c_str(), "x", 0x1234, name), 0x1234u);
    EXPECT_EQ(fs::path(name).filename(), "x1234.tmp");
    EXPECT_FALSE(fs::exists(name)) << "a given number makes no file";
    // Picking a number means creating a file, so here the folder has to exist.
    EXPECT_EQ(GetTempFileNameA(Path("missing").c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(Files, CopyMoveAndDeleteReportWindowsErrors) {
    mv::testing::WriteFile(dir_ / "a", "A");
    mv::testing::WriteFile(dir_ / "b", "B");
    // TRUE means fail if the target exists. The copy reports ERROR_FILE_EXISTS for that, whereas
    // the move below reports ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CopyFileA(Path("a").c_str(), Path("b").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_TRUE(CopyFileA(Path("a").c_str(), Path("b").c_str(), FALSE));
    // The replaced content proves that the second copy overwrote b.
    EXPECT_EQ(mv::testing::ReadFile(dir_ / "b"), "A");
    EXPECT_FALSE(MoveFileExA(Path("a").c_str(), Path("b").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Moves a to a free name, which the deletes below rely on: the first removes c and the second
    // finds nothing.
    EXPECT_TRUE(MoveFileExA(Path("a").c_str(), Path("c").c_str(), 0));
    EXPECT_TRUE(DeleteFileA(Path("c").c_str()));
    EXPECT_FALSE(DeleteFileA(Path("c").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA(dir_.path().c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    // DeleteFileA is for files; a folder is refused with an access error even though it exists.
    EXPECT_FALSE(DeleteFileA(dir_.path().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Files, FullPathResolvesDotsAndPointsAtTheFilePart) {
    const std::string folder = dir_.path().string();
    char buffer[MAX_PATH * 4];
    LPSTR filePart = nullptr;
    // Neither a nor b exists in the folder, so the path is worked out from its text alone: a/..
    // cancels out and the single dot drops away.
    const DWORD length = GetFullPathNameA((folder + "/a/../b/./dict.sd").c_str(), sizeof buffer, buffer, &filePart);
    EXPECT_EQ(std::string(buffer, length), folder + "/b/dict.sd");
    ASSERT_NE(filePart, nullptr);
    // filePart points into buffer, at the start of the last component, and is no separate copy.
    EXPECT_STREQ(filePart, "dict.sd");
    // The size needed is the folder, 2 characters for "/x" and 1 for the NUL.
    EXPECT_EQ(GetFullPathNameA((folder + "/x").c_str(), 4, buffer, nullptr), folder.size() + 3)
        << "too small: the size needed";
    // Unlike the full path, a short path is given only for something that exists.
    EXPECT_EQ(GetShortPathNameA(Path("missing").c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, ReadWriteAndSeekThroughAHandle) {
    mv::UniqueHandle file(CreateFileA(Path("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    DWORD done = 0;
    // Each digit equals its own offset, so the text read back shows where a read began.
    ASSERT_TRUE(WriteFile(file.get(), "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(SetFilePointer(file.get(), 4, nullptr, FILE_BEGIN), 4u);
    char buffer[8] = {};
    // Begins at the pointer set above, 4, and returns the digits at 4, 5 and 6.
    ASSERT_TRUE(ReadFile(file.get(), buffer, 3, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "456");
    OVERLAPPED at{};
    // The offset in the OVERLAPPED replaces the file pointer for this read. Starting at 8, two of
    // the eight bytes asked for remain.
    at.Offset = 8;
    ASSERT_TRUE(ReadFile(file.get(), buffer, 8, &done, &at));
    EXPECT_EQ(std::string(buffer, done), "89") << "reads stop at the end";
    EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // SetEndOfFile cuts at the current pointer, so the seek to 5 decides the new size.
    SetFilePointer(file.get(), 5, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(file.get()));
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 5u);
    // Closes the handle, and FILE_FLAG_DELETE_ON_CLOSE then removes the file.
    file.reset();
    EXPECT_FALSE(fs::exists(dir_ / "f")) << "deleted on close";
}

}  // namespace
