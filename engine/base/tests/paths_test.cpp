// Long paths, the program's directory and shortcut (symbolic link) chains.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "engine/base/file_exceptions.h"
#include "engine/base/paths.h"
#include "testsupport/temp_dir.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using mv::testing::TempDir;

TEST(GetLongPath, KeepsRealSpellingsAndMissingComponents) {
    TempDir dir;
    fs::create_directories(dir / "Dicts" / "User");
    mv::testing::WriteFile(dir / "Dicts" / "User" / "Mine.mvuej", "x");
    const std::string root = dir.path().string();

    struct Case {
        std::string path, expected;
    };
    // A separator at the end is dropped, except for the root itself. Components that do not exist
    // stay as written, and so does "/dicts/user", which on a case-sensitive file system is not the
    // directory made above.
    const Case cases[] = {
        {root + "/Dicts/User/Mine.mvuej", root + "/Dicts/User/Mine.mvuej"},
        {root + "/Dicts/User/", root + "/Dicts/User"},
        {root + "/Dicts/Absent/new.mvuej", root + "/Dicts/Absent/new.mvuej"},
        {root + "/dicts/user", root + "/dicts/user"},
        {"relative", "relative"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetLongPath(c.path), c.expected);
    }
    // The root and a bare name have no parent part to split off and come back unchanged.
    EXPECT_EQ(GetLongPathComponent("/"), "/");
    EXPECT_EQ(GetLongPathComponent("name"), "name");
}

TEST(GetModuleDirectory, IsTheExecutablesDirectoryWithASeparator) {
    const std::string directory = GetModuleDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    // On Linux this link names the running executable, which gives a second source to compare
    // with.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    // Appending an empty path adds the separator at the end, matching the form that
    // GetModuleDirectory returns.
    EXPECT_EQ(fs::path(directory), exe.parent_path() / "");
}

TEST(ResolveShortcuts, FollowsAChainOfLinksToTheTarget) {
    TempDir dir;
    mv::testing::WriteFile(dir / "real.sdej", "dictionary");
    fs::create_directory(dir / "links");
    // The target counts from the directory that holds the link: "../real.sdej" inside links means
    // real.sdej one level up. Taken from the current directory it would miss the file.
    fs::create_symlink("../real.sdej", dir / "links" / "first");  // relative target
    fs::create_symlink(dir / "links" / "first", dir / "second");

    std::string resolved;
    ResolveShortcuts((dir / "second").c_str(), resolved);
    EXPECT_EQ(resolved, (dir / "real.sdej").string());

    // A path that is no shortcut comes back as a full path.
    const fs::path before = fs::current_path();
    // The current directory belongs to the whole process, so it is put back before anything is
    // checked; other tests would otherwise run in a deleted directory.
    fs::current_path(dir.path());
    // Making the path full also removes "." and "links/..", leaving the temporary directory and
    // the file name.
    ResolveShortcuts("./links/../real.sdej", resolved);
    fs::current_path(before);
    EXPECT_EQ(resolved, (dir / "real.sdej").string());
}

TEST(ResolveShortcuts, ALoopOfLinksFailsInsteadOfHanging) {
    TempDir dir;
    fs::create_symlink(dir / "b", dir / "a");
    fs::create_symlink(dir / "a", dir / "b");
    // The shortest loop, a link to itself, beside the one of two links above.
    fs::create_symlink(dir / "self", dir / "self");
    for (const char* start : {"a", "self"}) {
        SCOPED_TRACE(start);
        std::string resolved = "unchanged";
        try {
            ResolveShortcuts((dir / start).c_str(), resolved);
            ADD_FAILURE() << "nothing thrown";
        } catch (const FileException& e) {
            EXPECT_EQ(e.ErrorNumber(), ELOOP);
        }
        // The result is written only on success, so a caller's earlier value survives the
        // exception.
        EXPECT_EQ(resolved, "unchanged");
    }
}

TEST(ResolveShortcuts, ALongChainFailsAtTheLimit) {
    TempDir dir;
    mv::testing::WriteFile(dir / "end", "x");
    fs::path previous = dir / "end";
    // Runs once more than the limit. With a limit of 3 it would make l0 to l3, where l3 needs four
    // steps to reach the file.
    for (int i = 0; i <= kMaxShortcutLinks; ++i) {
        fs::path link = dir / ("l" + std::to_string(i));
        fs::create_symlink(previous, link);
        previous = link;
    }
    std::string resolved;
    EXPECT_THROW(ResolveShortcuts(previous.c_str(), resolved), FileException);
    // The link one before the last needs exactly kMaxShortcutLinks steps, which is still allowed;
    // the limit itself is included.
    ResolveShortcuts((dir / ("l" + std::to_string(kMaxShortcutLinks - 1))).c_str(), resolved);
    EXPECT_EQ(resolved, (dir / "end").string());
}

TEST(ResolveShortcut, ANonLinkThrowsSymlinkException) {
    TempDir dir;
    mv::testing::WriteFile(dir / "plain", "x");
    std::string target = "old";
    try {
        ResolveShortcut((dir / "plain").c_str(), target);
        ADD_FAILURE() << "nothing thrown";
    } catch (const SymlinkException& e) {
        EXPECT_EQ(e.Path(), (dir / "plain").string());
        EXPECT_LT(e.Result(), 0);
    }
    // The single step clears its output before it fails, whereas ResolveShortcuts leaves the
    // caller's string alone.
    EXPECT_EQ(target, "");
}

}  // namespace
}  // namespace mv
