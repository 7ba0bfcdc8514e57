// Moving the user data folder's root on real folders, with recording dialogs
// and the suite's programs stood in for by their mutexes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addinsetup/addin_setup_doc.h"
#include "addinsetup/tests/addin_test_dialogs.h"
#include "addinsetup/tests/addinsetup_test_support.h"
#include "examples/applet/applet_reporter.h"
#include "examples/applet/registry_helpers.h"
#include "platform/win32/kernel_object.h"
#include "platform/win32/sync.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;
using mv::applet::testing::RecordingReporter;
namespace fs = std::filesystem;

// Runs ChangeUserDataFolder on a small real folder tree and compares the stored root, the copied
// files and the dialogs opened. The command first refuses if certain programs run, then asks for a
// folder, stores it as the new root and offers to copy the old data. The data sits in a subfolder
// of the root, so a move from old to new leads from old/Tenzo to new/Tenzo. A successful change
// alters the stored root, so tests that run the command again first write the old root back.
constexpr char kSuiteKey[] = "Software\\Merovance\\TenzoIP";

class UserDataRelocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives the name of the subfolder below the root, which makes data_ equal to root_ plus
        // "/Tenzo".
        WriteString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\Application Data", "TenzoIP", "Tenzo");
        // The add-in manager's own folder goes to the data home, not into the user data.
        fs::create_directories(temp_ / "datahome");
        setenv("XDG_DATA_HOME", (temp_ / "datahome").c_str(), 1);
        root_ = (temp_ / "old").string();
        WriteString(HKEY_CURRENT_USER, kSuiteKey, "UserPathRoot", root_);
        data_ = temp_ / "old/Tenzo";
        mv::testing::WriteFile(data_ / "dict.txt", "old dictionary");
        mv::testing::WriteFile(data_ / ".cache", "hidden");
        mv::testing::WriteFile(data_ / "sub/notes.txt", "notes");
        // An empty folder with a dot name, beside the dot file above, so that the copy rule is
        // checked for folders as well.
        fs::create_directories(data_ / ".hiddendir");
        // A loop of links is copied as a link.
        fs::create_directory_symlink("..", data_ / "sub/loop");
    }

    std::unique_ptr<CPiloAddinSetupDoc> MakeDoc() {
        CPiloAddinSetupDoc::Setup setup;
        setup.places = HostPlaces{};
        auto doc = std::make_unique<CPiloAddinSetupDoc>(std::move(setup));
        doc->SetDialogs(&dialogs_);
        // Replaces the real disk query, so a test can choose the free space through free_ and see
        // in measured_ which path was asked about.
        doc->SetFreeSpaceReader([this](const std::string& path, unsigned long long& bytes) {
            measured_ = path;
            bytes = free_;
            return true;
        });
        return doc;
    }

    std::string Root() {
        std::string root;
        // Reads the registry directly instead of asking the document, so it shows what was really
        // stored.
        mv::applet::ReadRegistryString(HKEY_CURRENT_USER, kSuiteKey, "UserPathRoot", root);
        return root;
    }

    mv::testing::TempDir temp_;
    std::string root_;
    fs::path data_;
    RecordingDialogs dialogs_;
    RecordingReporter reporter_;
    // About 1.1 trillion bytes, far above the warning limit of 10,000,000, so tests that leave it
    // alone get no warning.
    unsigned long long free_ = 1ull << 40;
    std::string measured_;
};

TEST_F(UserDataRelocationTest, ChoosingFolders) {
    // In the second case the stored "old/" and the chosen "old" count as the same folder, and the
    // stored text keeps its separator. "OLD" is a different folder, as names here are
    // case-sensitive. An empty choice stands for a cancelled dialog.
    struct Case {
        const char* name;
        std::string stored;
        std::string chosen;
        bool rewritten;
        bool copyOffered;
    } cases[] = {
        {"the current root again", root_, root_, false, false},
        {"the stored root's trailing separator cut", root_ + "/", root_, false, false},
        {"cancelled", root_, "", false, false},
        {"the same letters in another case", root_, (temp_ / "OLD").string(), true, true},
        {"another folder", root_, (temp_ / "new").string(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rounds may have changed the root, so each one starts from its own stored value.
        WriteString(HKEY_CURRENT_USER, kSuiteKey, "UserPathRoot", c.stored);
        if (!c.chosen.empty()) fs::create_directories(c.chosen);
        dialogs_.opened.clear();
        dialogs_.chosen = c.chosen;
        auto doc = MakeDoc();
        EXPECT_EQ(doc->ChangeUserDataFolder(), 1);
        EXPECT_EQ(dialogs_.browseTitle, LoadAddinString(131));
        EXPECT_EQ(Root(), c.rewritten ? c.chosen : c.stored);
        // The browse dialog comes first and the copy dialog, 165, second; without an offer to copy
        // there is no second entry.
        EXPECT_EQ(dialogs_.opened.size() == 2 && dialogs_.opened[1] == "165", c.copyOffered);
    }
}

TEST_F(UserDataRelocationTest, CopyLeavesDotNamesAndCopiesLinksAsLinks) {
    const fs::path target = temp_ / "new/Tenzo";
    mv::testing::WriteFile(target / "dict.txt", "kept");
    // Keeping must be tried first, since the overwriting round replaces the text "kept". The
    // second round also meets the files and the link left by the first and has to cope with them.
    for (bool keepExisting : {true, false}) {
        SCOPED_TRACE(keepExisting);
        dialogs_.overwrite = !keepExisting;
        dialogs_.chosen = (temp_ / "new").string();
        // Without this the second round would choose the root already stored, and nothing would be
        // copied.
        WriteString(HKEY_CURRENT_USER, kSuiteKey, "UserPathRoot", root_);
        auto doc = MakeDoc();
        doc->ChangeUserDataFolder();
        EXPECT_EQ(Root(), (temp_ / "new").string());
        EXPECT_EQ(mv::testing::ReadFile(target / "dict.txt"), keepExisting ? "kept" : "old dictionary");
        EXPECT_EQ(mv::testing::ReadFile(target / "sub/notes.txt"), "notes");
        EXPECT_FALSE(fs::exists(target / ".cache"));
        EXPECT_FALSE(fs::exists(target / ".hiddendir"));
        // Following the link would lead from sub back to its parent without end. Its text ".." is
        // kept as it is, so the copy points into the new tree.
        EXPECT_TRUE(fs::is_symlink(target / "sub/loop"));
        EXPECT_EQ(fs::read_symlink(target / "sub/loop"), "..");
    }
    // The old data stays.
    EXPECT_EQ(mv::testing::ReadFile(data_ / "dict.txt"), "old dictionary");
}

TEST_F(UserDataRelocationTest, NewFolderInsideTheOldOneIsNotCopiedIntoItself) {
    dialogs_.chosen = (data_ / "inner").string();
    fs::create_directories(dialogs_.chosen);
    auto doc = MakeDoc();
    doc->ChangeUserDataFolder();
    // The target, old/Tenzo/inner/Tenzo, lies inside the source old/Tenzo, so a plain recursive
    // copy would meet its own output.
    const fs::path target = data_ / "inner/Tenzo";
    EXPECT_EQ(mv::testing::ReadFile(target / "dict.txt"), "old dictionary");
    EXPECT_EQ(mv::testing::ReadFile(target / "sub/notes.txt"), "notes");
    // The new folder itself is left out: no copy of the copy.
    EXPECT_TRUE(fs::is_directory(target / "inner"));
    EXPECT_FALSE(fs::exists(target / "inner/Tenzo"));
}

TEST_F(UserDataRelocationTest, NothingToCopyOrNowhereToGo) {
    {
        SCOPED_TRACE("the old folder missing");
        fs::remove_all(data_);
        dialogs_.chosen = (temp_ / "new").string();
        fs::create_directories(dialogs_.chosen);
        auto doc = MakeDoc();
        doc->ChangeUserDataFolder();
        EXPECT_EQ(Root(), dialogs_.chosen);
        // With no old data the copy dialog is not opened, yet the new root is stored.
        EXPECT_EQ(dialogs_.opened, std::vector<std::string>{"browse"});
    }
    {
        SCOPED_TRACE("the new folder cannot be made");
        WriteString(HKEY_CURRENT_USER, kSuiteKey, "UserPathRoot", root_);
        mv::testing::WriteFile(temp_ / "plainfile", "");
        // A plain file cannot hold a subfolder, so the data folder cannot be created there. The
        // old root then stays stored, although the command still returns 1.
        dialogs_.chosen = (temp_ / "plainfile").string();
        auto doc = MakeDoc();
        EXPECT_EQ(doc->ChangeUserDataFolder(), 1);
        EXPECT_EQ(Root(), root_);
    }
}

TEST_F(UserDataRelocationTest, RunningProgramsRefuseTheChange) {
    {
        SCOPED_TRACE("three of the table's programs, listed in table order");
        std::vector<HANDLE> held;
        // Created in another order than the expected list, which shows that the names follow the
        // table and not the order of starting.
        for (const char* name : {"PiloTouch", "PiloMailProxy", "PiloExampleBrowser"}) {
            held.push_back(CreateMutexA(nullptr, TRUE, name));
        }
        // The engine has a message of its own, but with programs from the table running dialog 148
        // alone appears. It opens before any folder is asked for.
        held.push_back(CreateMutexA(nullptr, TRUE, "PiloEngine"));
        auto doc = MakeDoc();
        EXPECT_EQ(doc->ChangeUserDataFolder(), 0);
        EXPECT_EQ(dialogs_.opened, std::vector<std::string>{"148"});
        EXPECT_EQ(dialogs_.running,
                  (std::vector<std::string>{"メール英和翻訳", "タッチウィンドウ（操作パネル）", "例文ブラウザ"}));
        EXPECT_TRUE(reporter_.messages.empty());
        // A named mutex vanishes with its last handle, so the cases below start with none of these
        // programs running.
        for (HANDLE handle : held) CloseHandle(handle);
    }
    for (auto [mutex, message] : {std::pair{"PiloEngine", 30004}, std::pair{"PiloTWStopper2", 30003}}) {
        SCOPED_TRACE(mutex);
        HANDLE held = CreateMutexA(nullptr, TRUE, mutex);
        dialogs_.opened.clear();
        reporter_.messages.clear();
        auto doc = MakeDoc();
        // A refusal returns 0, while a cancelled choice of folder returns 1.
        EXPECT_EQ(doc->ChangeUserDataFolder(), 0);
        EXPECT_TRUE(dialogs_.opened.empty());
        ASSERT_EQ(reporter_.messages.size(), 1u);
        EXPECT_EQ(reporter_.messages[0].text, LoadAddinString(static_cast<UINT>(message)));
        CloseHandle(held);
    }
}

TEST_F(UserDataRelocationTest, LowFreeSpaceWarnsWithTheMountPointAndGoesOn) {
    // One byte below the limit warns, while the 10,000,000 set further down does not.
    free_ = 9999999;
    dialogs_.chosen = (temp_ / "new").string();
    fs::create_directories(dialogs_.chosen);
    auto doc = MakeDoc();
    doc->ChangeUserDataFolder();
    EXPECT_EQ(measured_, dialogs_.chosen);
    ASSERT_EQ(reporter_.messages.size(), 1u);
    EXPECT_NE(reporter_.messages[0].text.find("空き容量が10Mバイト以下"), std::string::npos);
    EXPECT_EQ(reporter_.messages[0].text.find("%s"), std::string::npos);
    // The mount point stands in brackets and starts with a slash; the check before it shows that
    // the placeholder was filled in.
    EXPECT_NE(reporter_.messages[0].text.find("(/"), std::string::npos);
    EXPECT_EQ(Root(), dialogs_.chosen);
    free_ = 10000000;
    reporter_.messages.clear();
    WriteString(HKEY_CURRENT_USER, kSuiteKey, "UserPathRoot", root_);
    MakeDoc()->ChangeUserDataFolder();
    EXPECT_TRUE(reporter_.messages.empty());
}

}  // namespace
}  // namespace mv::addinsetup
