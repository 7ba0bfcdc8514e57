// The per-user folder and the check of the peer's user.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/com/remote/endpoint.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace mv::com;

// Points MEROVANCE_COM_RUNTIME at a folder inside a temporary directory for each test and puts the
// saved value back afterwards. The tests check that RuntimeFolder makes a private folder and
// refuses one open to others, that ClassEndpoint explains a refusal, and that sockets from
// ListenAt serve their owner only. The last test forks processes that switch to another user and
// plays each side of the connection in turn against PeerIsSameUser and ConnectTo.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = std::getenv("MEROVANCE_COM_RUNTIME");
        folder_ = (dir_ / "rt").string();
        setenv("MEROVANCE_COM_RUNTIME", folder_.c_str(), 1);
    }
    void TearDown() override { setenv("MEROVANCE_COM_RUNTIME", saved_.c_str(), 1); }

    mv::testing::TempDir dir_;
    std::string folder_;
    std::string saved_;
};

TEST_F(RuntimeFolderTest, IsMadeForTheUserAloneAndRefusedWhenOthersMayEnter) {
    ASSERT_EQ(RuntimeFolder(), folder_);
    struct stat info {};
    ASSERT_EQ(stat(folder_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());

    // The folder is examined again on each call: opening it to others turns both answers empty,
    // and closing it brings the endpoint back.
    chmod(folder_.c_str(), 0755);
    EXPECT_EQ(RuntimeFolder(), "");
    EXPECT_EQ(ClassEndpoint(GUID{}), "");
    chmod(folder_.c_str(), 0700);
    EXPECT_NE(ClassEndpoint(GUID{}), "");
}

// A folder that cannot be used says why, naming itself.
TEST_F(RuntimeFolderTest, AnUnusableFolderNamesItsCause) {
    const std::filesystem::path real = dir_ / "real";
    std::filesystem::create_directory(real);
    chmod(real.c_str(), 0700);
    const std::filesystem::path link = dir_ / "link";
    std::filesystem::create_directory_symlink(real, link);
    const std::filesystem::path file = dir_ / "file";
    std::fclose(std::fopen(file.c_str(), "w"));
    const std::filesystem::path loose = dir_ / "loose";
    std::filesystem::create_directory(loose);
    chmod(loose.c_str(), 0750);
    // The 120-character name alone exceeds sun_path, which holds 108 bytes on Linux. The mode is
    // set to 0700 so that length is the only reason left to refuse it.
    const std::string tooLong = (dir_ / std::string(120, 'x')).string();
    std::filesystem::create_directory(tooLong);
    chmod(tooLong.c_str(), 0700);
    struct Case {
        std::string folder;
        const char* cause;
    };
    for (const Case& c : {Case{link.string(), "symbolic link"}, Case{file.string(), "not a folder"},
                          Case{loose.string(), "mode 0750"}, Case{tooLong, "too long"},
                          Case{(dir_ / "missing" / "rt").string(), "could not be made"}}) {
        SCOPED_TRACE(c.folder);
        setenv("MEROVANCE_COM_RUNTIME", c.folder.c_str(), 1);
        std::string problem;
        EXPECT_EQ(ClassEndpoint(GUID{}, &problem), "");
        EXPECT_NE(problem.find(c.cause), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.folder), std::string::npos) << problem;
    }
    setenv("MEROVANCE_COM_RUNTIME", real.c_str(), 1);
    // Starts non-empty to show that success clears the text instead of leaving it alone.
    std::string problem = "stale";
    EXPECT_NE(ClassEndpoint(GUID{}, &problem), "");
    EXPECT_EQ(problem, "");
}

TEST_F(RuntimeFolderTest, ASocketListensForItsOwnerOnly) {
    const std::string path = ClassEndpoint(GUID{});
    const int listening = ListenAt(path);
    ASSERT_GE(listening, 0);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const int client = ConnectTo(path);
    ASSERT_GE(client, 0);
    // Does not block, because the connection made above is already waiting in the queue.
    const int accepted = accept(listening, nullptr, nullptr);
    EXPECT_TRUE(PeerIsSameUser(accepted));
    close(client);
    close(accepted);
    close(listening);
}

// Only root can act as another user here.
TEST_F(RuntimeFolderTest, AnotherUsersPeerIsRefusedBothWays) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    // A folder anyone may enter, with a socket anyone may reach.
    char pattern[] = "/tmp/mvpeer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path open(pattern);
    chmod(open.c_str(), 0777);
    const std::string path = (open / "s").string();
    const int listening = ListenAt(path);
    ASSERT_GE(listening, 0);
    // File permissions must not be what stops the other user, or the peer check would never be
    // reached.
    chmod(path.c_str(), 0777);

    const pid_t child = fork();
    if (child == 0) {
        // The child leaves through _exit, so the copied test process runs no exit handlers. The
        // code tells the parent which step failed: 2 for setuid, 3 for connect.
        if (setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
        char byte;
        // Holds the connection open until the parent closes its end, so the peer still exists
        // while it is checked.
        static_cast<void>(read(fd, &byte, 1));
        _exit(0);
    }
    pollfd waiting{listening, POLLIN, 0};
    // Limits the wait to 10 seconds; a child that failed to connect would otherwise leave accept
    // blocked.
    ASSERT_EQ(poll(&waiting, 1, 10000), 1);
    const int accepted = accept(listening, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsSameUser(accepted));  // the server's check
    close(accepted);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(listening);

    // The client's check: a server run by another user is not spoken to.
    const std::string theirs = (open / "t").string();
    const pid_t server = fork();
    if (server == 0) {
        if (setuid(65534) != 0) _exit(2);
        const int fd = ListenAt(theirs);
        if (fd < 0) _exit(3);
        chmod(theirs.c_str(), 0777);
        const int c = accept(fd, nullptr, nullptr);
        char byte;
        static_cast<void>(read(c, &byte, 1));
        _exit(0);
    }
    int fd = -1;
    for (int i = 0; i < 200 && fd < 0; ++i) {
        struct stat info {};
        // The server sets mode 0777 only after ListenAt has succeeded, so seeing it means the
        // socket can be reached and a refusal comes from the user check.
        if (stat(theirs.c_str(), &info) == 0 && (info.st_mode & 0777) == 0777) {
            fd = ConnectTo(theirs);
            break;
        }
        usleep(10000);
    }
    EXPECT_EQ(fd, -1);
    // The server may still be blocked in accept or read, so it is killed before it is waited for.
    kill(server, SIGKILL);
    waitpid(server, &status, 0);
    std::filesystem::remove_all(open);
}

}  // namespace
