// The add-in page against a made-up word processor and the registry: what the
// check box shows, what checking and unchecking register and remove, when a
// running word processor or missing rights stop it, and the two dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "clientbase/appbase/pref_file.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "options/addin_dialogs.h"
#include "options/addin_options.h"
#include "options/tenzo_options_info.h"
#include "options/tests/recording_office_suite.h"
#include "platform/win32/registry.h"

namespace mv::options {
namespace {

using testing::RecordingOfficeSuite;

// InstallWord and the cases fill these three machine keys. They all lie below the TenzoOptions key
// that SetUp deletes, so nothing written here lasts into the next case.
constexpr char kProgIDs[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\ProgIDInformation";
constexpr char kFiles[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\FileInformation";
constexpr char kOffice[] = "SOFTWARE\\Merovance\\TenzoMulti\\TenzoOptions\\OfficeInformation";

// Reads and writes the per-version markers that say whether this page registered an add-in. Read
// starts from 0xFFFFFFFF, so a marker that was never written differs from one set back to 0 by a
// removal.
class Installed : public client::PrefFile {
public:
    Installed() { SetLocation("Merovance", kApplicationName, "Installed"); }
    DWORD Read(const char* name) {
        DWORD value = 0xFFFFFFFF;
        ReadDWord(name, value);
        return value;
    }
};

// ASSERT_EQ can only stand in a function returning void, and a failure leaves just this helper.
// The calling test goes on after it.
void WriteMachine(const char* key, const std::string& name, const std::string& value) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    // The length includes the terminating null, which belongs to REG_SZ data: "/addins" is stored
    // as 8 bytes.
    RegSetValueExA(made, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(made);
}

void WriteMachineDWord(const char* key, const char* name, DWORD value) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(made, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(made);
}

// Opens the key instead of creating it, so that asking for a key never makes it.
bool UserKeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void MakeUserKey(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Removes the key called name below parent, with everything in it, and leaves parent itself. If
// parent cannot be opened there is nothing to do, and the result of the deletion is ignored, so a
// first run on an empty registry passes too.
void DeleteTree(HKEY root, const char* parent, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, parent, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    RegDeleteTreeA(key, name);
    RegCloseKey(key);
}

struct Box {
    std::string text;
    std::string caption;
    UINT style;
};

// Per version (0: 2003, 1: 2002, 2: 2000) its names in the made-up world.
std::string Name(int v) { return WordVersions()[static_cast<std::size_t>(v)].name; }
// Version 0 gives "Writer.7" and version 2 gives "Writer.5", so a lower index is a newer version.
std::string WordProgID(int v) { return "Writer." + std::to_string(7 - v); }
std::string AddinProgID(int v) { return "Pilo." + Name(v); }
// Must match what the page joins from the registry: the folder "/addins" written by SetUp and the
// file name written by InstallWord. Version 0 gives "/addins/Word2003.so".
std::string AddinFile(int v) { return "/addins/" + Name(v) + ".so"; }
std::string AddinKey(int v) { return std::string(kWordAddinsKey) + "\\" + AddinProgID(v); }

// Each case first builds its world in office_ and the registry, then calls Page(), which creates
// the page on first use. Message boxes land in boxes_ instead of on the screen, and what the page
// asks of the office suite lands in office_->calls in order.
class AddinOptionsTest : public client::testing::QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        client::SetCurrentUILanguage(0);
        office_ = std::make_shared<RecordingOfficeSuite>();
        boxes_.clear();
        // Table cases run one after another on one registry: each starts empty.
        DeleteTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\Merovance\\TenzoMulti", "TenzoOptions");
        DeleteTree(HKEY_CURRENT_USER, "Software", "Microsoft");
        DeleteTree(HKEY_CURRENT_USER, "Software", "Merovance");
        // Written again after every wipe, because the file names that InstallWord stores are
        // relative to this folder.
        WriteMachine(kFiles, "AddinFolder", "/addins");
    }
    void TearDown() override {
        // The page goes before the base fixture is taken down. Its end can still add an
        // "unregister" call to office_, which outlives it.
        page_.reset();
        QtTest::TearDown();
    }

    // The version's ProgIDs and file configured, its word processor installed.
    void InstallWord(int v) {
        // State bit 1 needs all of this: the configured ProgID, a server file for it and the
        // install key. For version 0 the ProgID is "Writer.7", the add-in's is "Pilo.Word2003" and
        // its file is "/addins/Word2003.so".
        WriteMachine(kProgIDs, Name(v) + "ProgID", WordProgID(v));
        WriteMachine(kProgIDs, Name(v) + "AddinProgID", AddinProgID(v));
        WriteMachine(kFiles, Name(v), Name(v) + ".so");
        office_->servers[WordProgID(v)] = "/opt/office/program/soffice";
        office_->installKeys.insert(WordVersions()[static_cast<std::size_t>(v)].installKey);
        // Tells the made-up suite which ProgID belongs to the file. The key must be the full path,
        // since that is what the page passes when it registers the add-in.
        office_->addinFiles[AddinFile(v)] = AddinProgID(v);
    }
    // The add-in registered by this page earlier.
    void RegisterAddin(int v) {
        // A complete registration leaves three traces: the add-in's server, the marker and the
        // user's key. Together with InstallWord they give state 7, and the state table shows what
        // the page makes of a missing one.
        office_->servers[AddinProgID(v)] = AddinFile(v);
        Installed().WriteInt(Name(v).c_str(), 1);
        MakeUserKey(AddinKey(v));
    }
    // Creates the page on the first call and returns the same one afterwards. Initialisation sets
    // the check box from what it finds, so the registry and office_ have to be ready before the
    // first call.
    AddinOptions& Page() {
        if (!page_) {
            page_ = std::make_unique<AddinOptions>(office_);
            page_->SetBoxShower([this](const std::string& text, const std::string& caption, UINT style) {
                boxes_.push_back({text, caption, style});
            });
            // The lambda reads rights_ when the page asks, so a case may change it before or after
            // the page is made.
            page_->SetRightsCheck([this] { return rights_; });
            page_->InitialiseIfNeeded();
        }
        return *page_;
    }
    // Clicks the check box as the user does.
    void Click() {
        // click() emits the clicked signal, which setChecked() does not, and it does nothing on a
        // disabled box. It also creates the page if the case has not done so, and then the calls
        // made by initialisation are in the record too.
        Page().UseBox()->click();
    }
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : office_->calls) {
            // Matches at position 0 only, so the prefix "register" does not pick up "unregister
            // /opt/stop.so".
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        }
        return found;
    }

    std::shared_ptr<RecordingOfficeSuite> office_;
    std::unique_ptr<AddinOptions> page_;
    std::vector<Box> boxes_;
    // Write access is the normal case; a test without it sets this to false.
    bool rights_ = true;
};

// What the box shows for one version's world (2003 only; the others empty).
TEST_F(AddinOptionsTest, TheCheckBoxFollowsTheStateBits) {
    struct Case {
        const char* name;
        // installed lays down the whole word processor, and serverFile and installKey then take
        // single parts away, so they count only when installed is true. The last three build the
        // add-in's traces one at a time.
        bool installed, serverFile, installKey, marker, addinServer, userKey;
        // Bit 1 stands for an installed word processor. Bit 4 needs the marker and the add-in's
        // server, and bit 2 needs the user's key on top of these. Marker and server without the
        // key on an installed version therefore give 1 + 4 = 5. The box is enabled for any state
        // but 0 and checked when bit 2 is set.
        DWORD state;
        bool enabled, checked;
    };
    const Case cases[] = {
        {"nothing configured", false, false, false, false, false, false, 0, false, false},
        {"installed, no add-in", true, true, true, false, false, false, 1, true, false},
        {"word's server file missing", true, false, true, false, false, false, 0, false, false},
        {"install key missing", true, true, false, false, false, false, 0, false, false},
        {"registered", true, true, true, true, true, true, 7, true, true},
        {"marker without the user key", true, true, true, true, true, false, 5, true, false},
        {"user key without the marker", true, true, true, false, true, true, 1, true, false},
        {"marker, add-in server gone", true, true, true, true, false, true, 1, true, false},
        {"registered, word gone", false, false, false, true, true, true, 6, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the previous row's world and starts an empty one. The test framework has already
        // called SetUp once and calls TearDown once more at the end, so this order keeps the calls
        // paired.
        TearDown();
        SetUp();
        if (c.installed) {
            InstallWord(0);
            if (!c.serverFile) office_->servers.erase(WordProgID(0));
            if (!c.installKey) office_->installKeys.clear();
        } else if (c.marker) {
            // Without a word processor the add-in's ProgID must still be configured, or the page
            // could not tell which server and user key to look for. This row ends in state 6,
            // which keeps the box usable for taking the add-in out.
            WriteMachine(kProgIDs, "Word2003AddinProgID", AddinProgID(0));
        }
        if (c.marker) Installed().WriteInt("Word2003", 1);
        if (c.addinServer) office_->servers[AddinProgID(0)] = AddinFile(0);
        if (c.userKey) MakeUserKey(AddinKey(0));
        EXPECT_EQ(Page().WordAddinState(0), c.state);
        // The other two versions are not configured and add no bits, so the combined state equals
        // that of 2003.
        EXPECT_EQ(Page().AnyWordAddinState(), c.state);
        EXPECT_EQ(Page().UseBox()->isEnabled(), c.enabled);
        EXPECT_EQ(Page().UseBox()->isChecked(), c.checked);
    }
}

TEST_F(AddinOptionsTest, CheckingRegistersEachInstalledVersionNewestFirst) {
    InstallWord(0);
    InstallWord(1);
    InstallWord(2);
    ASSERT_FALSE(Page().UseBox()->isChecked());
    // The assertion above created the page, which registers its removal component. Clearing the
    // record here leaves only the add-ins under "register".
    office_->calls.clear();
    Click();
    EXPECT_EQ(CallsStartingWith("register"),
              (std::vector<std::string>{"register " + AddinFile(0), "register " + AddinFile(1), "register " + AddinFile(2)}));
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(Installed().Read(Name(v).c_str()), 1u) << v;
        // Goes from 1 to 7: the click has to leave server, marker and user key for each version,
        // not just call the registration.
        EXPECT_EQ(Page().WordAddinState(v), 7u) << v;
    }
    EXPECT_TRUE(Page().UseBox()->isChecked());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AddinOptionsTest, AFailedRegistrationIsShownAndTheNextVersionsAreStillTried) {
    InstallWord(0);
    InstallWord(1);
    InstallWord(2);
    // Only the middle version fails, so the case shows both that an earlier success stays and that
    // a later version still gets its turn.
    office_->failingFiles.insert(AddinFile(1));
    Click();
    // The failed attempt is recorded as well, hence three. The longer prefix leaves out the
    // removal component, which was registered when Click() created the page.
    EXPECT_EQ(CallsStartingWith("register /addins").size(), 3u);
    EXPECT_EQ(Installed().Read("Word2003"), 1u);
    EXPECT_EQ(Installed().Read("Word2002"), 0xFFFFFFFFu) << "the marker is left alone";
    EXPECT_EQ(Installed().Read("Word2000"), 1u);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.rfind("アドインの登録に失敗しました。\r\n\r\n", 0), 0u) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("status = 0000007e"), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(boxes_[0].caption, "マルチリンガル 共通環境設定");
    EXPECT_TRUE(Page().UseBox()->isChecked()) << "the box stays checked";
}

TEST_F(AddinOptionsTest, CheckingWhenEveryVersionIsRegisteredChangesNothing) {
    for (int v = 0; v < 3; ++v) {
        InstallWord(v);
        RegisterAddin(v);
    }
    ASSERT_TRUE(Page().UseBox()->isChecked());
    // Unchecked by hand first (not through a click), then clicked back on.
    Page().UseBox()->setChecked(false);
    office_->calls.clear();
    // Turns the box from off to on, which takes the registering path. Every version is already in
    // state 7, so none is registered a second time.
    Click();
    EXPECT_TRUE(CallsStartingWith("register").empty());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AddinOptionsTest, UncheckingRemovesNewestFirstOneWaitDialogEach) {
    // The value holds a ProgID, not a path. The page finds the file through the server entry
    // below, and "/opt/stop.so" is what the recorded calls show.
    WriteMachine(kOffice, "StopDllProgID", "Stop.Server");
    WriteMachineDWord(kOffice, "WaitTime", 9);
    office_->servers["Stop.Server"] = "/opt/stop.so";
    for (int v = 0; v < 3; ++v) {
        InstallWord(v);
        RegisterAddin(v);
    }
    ASSERT_TRUE(Page().UseBox()->isChecked());
    ASSERT_TRUE(Page().HasRemover());
    office_->calls.clear();
    Click();
    // For 2003 the expected run is "unregister /opt/stop.so", then "remove 9 Pilo.Word2003 in
    // wait" with the version's code, then "register /opt/stop.so". The 9 is the WaitTime set
    // above. The stop server is taken out and brought back around each version, not once around
    // all three.
    std::vector<std::string> expected;
    for (int v = 0; v < 3; ++v) {
        expected.push_back("unregister /opt/stop.so");
        expected.push_back("remove 9 " + AddinProgID(v) + " in wait " +
                           std::to_string(WordVersions()[static_cast<std::size_t>(v)].code));
        expected.push_back("register /opt/stop.so");
    }
    // Compares the whole record, so an extra call or a changed order fails as well.
    EXPECT_EQ(office_->calls, expected);
    for (int v = 0; v < 3; ++v) {
        EXPECT_FALSE(UserKeyExists(AddinKey(v))) << v;
        // Removal writes 0 and does not delete the marker; a deleted one would read as 0xFFFFFFFF.
        EXPECT_EQ(Installed().Read(Name(v).c_str()), 0u) << v;
    }
    EXPECT_FALSE(Page().UseBox()->isChecked());
}

// OfficeCall decides whether the removal component is called; the key and
// the marker go either way.
TEST_F(AddinOptionsTest, OfficeCallDecidesTheComponentCall) {
    // value is written only when present is true. A missing entry has the same effect as 1 or 2,
    // and only 0 keeps the component from being called.
    struct Case {
        const char* name;
        bool present;
        DWORD value;
        bool called;
    };
    const Case cases[] = {{"missing", false, 0, true}, {"0", true, 0, false}, {"1", true, 1, true}, {"2", true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.present) WriteMachineDWord(kOffice, "OfficeCall", c.value);
        InstallWord(0);
        RegisterAddin(0);
        // Creates the page before the record is cleared, so that registering the component is not
        // counted.
        Page();
        office_->calls.clear();
        Page().RemoveWordAddin(0);
        // No WaitTime is configured here, and the component is then called with 5.
        EXPECT_EQ(CallsStartingWith("remove 5 ").size(), c.called ? 1u : 0u);
        EXPECT_FALSE(UserKeyExists(AddinKey(0)));
        EXPECT_EQ(Installed().Read("Word2003"), 0u);
    }
}

TEST_F(AddinOptionsTest, AThrowingRemovalBringsTheStopServerBackAndStillRemoves) {
    WriteMachine(kOffice, "StopDllProgID", "Stop.Server");
    office_->servers["Stop.Server"] = "/opt/stop.so";
    // The made-up component records its "remove" call and then throws, as the expected list below
    // shows.
    office_->removerThrows = true;
    InstallWord(0);
    RegisterAddin(0);
    Page();
    office_->calls.clear();
    Page().RemoveWordAddin(0);
    // The direct call to RemoveWordAddin opens no wait dialog, so "remove 5" carries no "in wait"
    // part. Registering the stop server has to follow even though the step before it threw, or it
    // would stay unregistered after a failed removal.
    EXPECT_EQ(office_->calls,
              (std::vector<std::string>{"unregister /opt/stop.so", "remove 5 " + AddinProgID(0), "register /opt/stop.so"}));
    EXPECT_FALSE(UserKeyExists(AddinKey(0)));
    EXPECT_EQ(Installed().Read("Word2003"), 0u);
}

// The removal component is registered while the page lives, only when some
// version is there, and taken out only when this page registered it.
TEST_F(AddinOptionsTest, TheRemovalComponentLivesWithThePage) {
    {
        Page();
        EXPECT_FALSE(Page().HasRemover());
        page_.reset();
        // front() would be invalid on an empty list, but the streamed text is evaluated only when
        // the expectation fails, and then there is an entry.
        EXPECT_TRUE(office_->calls.empty()) << office_->calls.front();
    }
    InstallWord(0);
    Page();
    const std::string remover = Page().RemoverPath();
    // Checks the end of the path only; the folder in front is left open, and the calls below are
    // compared with whatever RemoverPath() returned.
    EXPECT_EQ(remover.substr(remover.size() - std::string("/libTZDelOfficeAddin.so").size()), "/libTZDelOfficeAddin.so");
    EXPECT_EQ(office_->calls,
              (std::vector<std::string>{"register " + remover, "create TZDelOfficeAddin.DelOfficeAddinClass"}));
    // Dropping the page is what unregisters the component. It also lets the next Page() start over
    // and meet the failing file.
    page_.reset();
    EXPECT_EQ(office_->calls.back(), "unregister " + remover);

    // A component that does not load: no object, nothing unregistered, and a
    // removal still takes the add-in out of the list.
    office_->calls.clear();
    office_->failingFiles.insert(remover);
    RegisterAddin(0);
    Page();
    EXPECT_FALSE(Page().HasRemover());
    Page().RemoveWordAddin(0);
    EXPECT_FALSE(UserKeyExists(AddinKey(0)));
    page_.reset();
    // The failed attempt is the only call: no "create", no "remove" although RemoveWordAddin ran,
    // and no "unregister" when the page went.
    EXPECT_EQ(office_->calls, (std::vector<std::string>{"register " + remover}));
}

// A window with the word processor's title blocks only when its program runs
// or the processes cannot be listed; a blocked click puts the box back.
TEST_F(AddinOptionsTest, ARunningWordProcessorBlocksTheChange) {
    // These are beginnings of the messages, and only that much is compared below. The first is
    // expected for a Writer window, and the second for a window of another part of the suite.
    const std::string office2003 = "LibreOffice Writer を終了してください。";
    const std::string officeXP = "LibreOffice のアプリケーションをすべて終了してください。";
    const std::string program = "/usr/lib/libreoffice/program/soffice.bin";
    // A window title alone is not enough to block, and neither is the running program alone. The
    // program is matched by file name without regard to case, so "/opt/SOFFICE.BIN" counts. An
    // unreadable process list counts as running. Without a display the processes decide alone,
    // while a failed window search blocks with its own message.
    struct Case {
        const char* name;
        std::vector<std::string> windows;
        OfficeSuiteAccess::Windows result;
        std::vector<std::string> processes;
        bool listed;
        std::string message;  // empty: not blocked
    };
    const Case cases[] = {
        {"no window, program runs", {"Terminal"}, OfficeSuiteAccess::Windows::kListed, {program}, true, ""},
        {"window, program not running", {"Untitled 1 - LibreOffice Writer"}, OfficeSuiteAccess::Windows::kListed,
         {"/usr/bin/bash"}, true, ""},
        {"window and program", {"Untitled 1 - LibreOffice Writer"}, OfficeSuiteAccess::Windows::kListed, {program},
         true, office2003},
        {"program name in another case", {"a.odt - LibreOffice Writer"}, OfficeSuiteAccess::Windows::kListed,
         {"/opt/SOFFICE.BIN"}, true, office2003},
        {"another office window", {"Untitled 1 - LibreOffice Calc"}, OfficeSuiteAccess::Windows::kListed, {program},
         true, officeXP},
        {"processes not listed", {"Untitled 1 - LibreOffice Writer"}, OfficeSuiteAccess::Windows::kListed, {}, false,
         office2003},
        {"no display, program runs", {}, OfficeSuiteAccess::Windows::kNoDisplay, {program}, true, office2003},
        {"no display, nothing runs", {}, OfficeSuiteAccess::Windows::kNoDisplay, {}, true, ""},
        {"windows not listed", {}, OfficeSuiteAccess::Windows::kFailed, {}, true, "動作中のウィンドウを検索できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InstallWord(0);
        office_->windows = c.windows;
        office_->windowsResult = c.result;
        office_->processes = c.processes;
        office_->processesListed = c.listed;
        Page();
        office_->calls.clear();
        Click();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes_.empty());
            EXPECT_TRUE(Page().UseBox()->isChecked());
            // One version is installed and the component's registration was cleared above, so
            // exactly one call is left.
            EXPECT_EQ(CallsStartingWith("register").size(), 1u);
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text.substr(0, c.message.size()), c.message);
            // 0x3000 covers the modality bits of a message box style, so its icon and button bits
            // do not affect the comparison.
            EXPECT_EQ(boxes_[0].style & 0x3000u, 0x2000u) << "task-modal";
            // The click had already switched the box on before the page looked at the windows, so
            // a blocked change has to switch it off again.
            EXPECT_FALSE(Page().UseBox()->isChecked()) << "back to its state";
            EXPECT_TRUE(office_->calls.empty());
        }
    }
}

TEST_F(AddinOptionsTest, WithoutWriteAccessTheWarningShowsAndTheBoxGoesBack) {
    InstallWord(0);
    RegisterAddin(0);
    rights_ = false;
    Page();
    office_->calls.clear();
    // The add-in is registered and the box checked, so this click asks for a removal. The rights
    // check must stop it before the component is called or the user's key deleted.
    Click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "標準ユーザまたは同等以上の権限が必要です。\r\n\r\nレジストリへの書き込みができません。\r\n\r\n"
              "管理者に相談してください。");
    EXPECT_EQ(boxes_[0].caption, "マルチリンガル 共通環境設定");
    EXPECT_EQ(boxes_[0].style & 0x3000u, 0x1000u) << "system-modal";
    EXPECT_TRUE(Page().UseBox()->isChecked());
    EXPECT_TRUE(office_->calls.empty());
    EXPECT_TRUE(UserKeyExists(AddinKey(0)));
}

TEST_F(AddinOptionsTest, TheApplicationListShowsTheConfiguredVersions) {
    InstallWord(0);
    RegisterAddin(0);
    InstallWord(1);
    WriteMachine(kProgIDs, "Word2000ProgID", WordProgID(2));  // configured, not installed
    // Switched before the page exists, because the expected headings and caption are Japanese.
    client::SetCurrentUILanguage(1);
    std::vector<std::vector<QString>> rows;
    QString caption;
    // Has to be armed before the click: the modal dialog keeps click() from returning until the
    // callback presses button 1. The texts are copied out because they are compared after the
    // dialog has closed.
    client::testing::WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        auto* list = static_cast<CAddinAppDialog*>(dialog)->List();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->headerItem()->text(0), "アプリケーション名");
        EXPECT_EQ(list->headerItem()->text(1), "検出");
        EXPECT_EQ(list->headerItem()->text(2), "アドイン");
        EXPECT_EQ(list->columnWidth(0), 180);
        EXPECT_EQ(list->columnWidth(1), 60);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows.push_back({item->text(0), item->text(1), item->text(2)});
        }
        client::testing::SaveScreenshot(dialog, "options_addin_applications");
        client::testing::ClickDialogButton(dialog, 1);
    });
    Page().ApplicationsButton()->click();
    EXPECT_EQ(caption, "対応アプリケーション一覧");
    // One row for each state: 7 shows as detected and registered, 1 as detected only, and a
    // version with nothing but its ProgID configured still gets a row with dashes in both columns.
    EXPECT_EQ(rows, (std::vector<std::vector<QString>>{{"LibreOffice Writer 7", "検出", "登録済"},
                                                       {"LibreOffice Writer 6", "検出", "----"},
                                                       {"LibreOffice Writer 5", "----", "----"}}));
}

TEST_F(AddinOptionsTest, WithNothingConfiguredTheBoxIsOffAndTheListEmpty) {
    EXPECT_FALSE(Page().UseBox()->isEnabled());
    // Starts at -1 so that a callback that never ran is not taken for an empty list.
    int rows = -1;
    client::testing::WhenModalShows([&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        rows = static_cast<CAddinAppDialog*>(dialog)->List()->topLevelItemCount();
        client::testing::ClickDialogButton(dialog, 1);
    });
    Page().OnShowApplications();
    EXPECT_EQ(rows, 0);
}

TEST_F(AddinOptionsTest, TheWaitDialogShowsItsTextWhileTheRemovalRuns) {
    InstallWord(0);
    RegisterAddin(0);
    QString text;
    bool visible = false;
    // Runs inside the removal, while RemoveAddins() has not yet returned, and that is the only
    // time the wait dialog can be observed. A failed ASSERT leaves just this lambda, but visible
    // then stays false and the check after the call fails too.
    office_->duringRemoval = [&] {
        auto* wait = qobject_cast<CWaitDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(wait, nullptr);
        visible = wait->isVisible();
        if (auto* label = wait->findChild<QLabel*>()) text = label->text();
        client::testing::SaveScreenshot(wait, "options_addin_wait");
    };
    Page().RemoveAddins();
    EXPECT_TRUE(visible);
    EXPECT_EQ(text, "アドインを解除しています...");
    EXPECT_EQ(CallsStartingWith("remove").size(), 1u);
    EXPECT_FALSE(UserKeyExists(AddinKey(0)));
}

}  // namespace
}  // namespace mv::options
