/*
 * Reads version blocks out of program files. The first test queries the running test program
 * itself, so that program must be built with a block holding exactly the strings expected here.
 * The second goes through files that have no block and checks which error each one reports.
 */
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/version_info.h"
#include "testsupport/temp_dir.h"

namespace {

std::string ExecutablePath() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no terminator, so the string is built from the returned length.
    return std::string(path, static_cast<std::size_t>(n));
}

std::string QueryString(const std::vector<unsigned char>& block, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), name, &value, &length)) return "(none)";
    // The reported length includes the NUL, so "1, 2, 3, 4" comes back as 11 bytes and 10 are
    // kept. A length of 0 gives an empty string instead of wrapping around.
    return std::string(static_cast<const char*>(value), length > 0 ? length - 1 : 0);
}

TEST(VersionInfo, AProgramReadsItsOwnBlockByPath) {
    const std::string path = ExecutablePath();
    // Starts at a value other than 0 to show that the call resets it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    WORD pair[2];
    // The value points into the middle of the block, where alignment for a WORD is not assured, so
    // it is copied out.
    std::memcpy(pair, value, sizeof pair);
    EXPECT_EQ(pair[0], 0x0411);
    EXPECT_EQ(pair[1], 0x04b0);
    EXPECT_EQ(QueryString(block, "\\StringFileInfo\\041104b0\\FileVersion"), "1, 2, 3, 4");
    // The key is spelled with B0 here and b0 above; both must match, as case is ignored.
    EXPECT_EQ(QueryString(block, "\\StringFileInfo\\041104B0\\FileDescription"), "試験プログラム");
    EXPECT_EQ(QueryString(block, "\\StringFileInfo\\041104b0\\CompanyName"), "(none)");
    // Left by the failed CompanyName query just above, so no other call may come between.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

    std::vector<unsigned char> small(size - 1);
    EXPECT_FALSE(GetFileVersionInfoA(path.c_str(), 0, size - 1, small.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// The seven-byte file has the ELF magic but ends inside the 16-byte ident, so it fails before any
// section is looked for. The shell is a complete program whose sections are searched without a
// match.
TEST(VersionInfo, FilesWithoutABlockHaveNone) {
    mv::testing::TempDir dir;
    mv::testing::WriteFile(dir / "text", "not a program");
    // A program file that was built without a version block.
    mv::testing::WriteFile(dir / "truncated", std::string("\x7f" "ELF\x02\x01\x01", 7));
    const struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {(dir / "missing").string(), ERROR_FILE_NOT_FOUND},
        {(dir / "text").string(), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {(dir / "truncated").string(), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"/bin/sh", ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileVersionInfoSizeA(c.path.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

}  // namespace
