/*
 * Tests the parts of the program that work without a window: preferences over the registry,
 * decoding of the stored hot key, the switch that enters the program for startup, the source text
 * buffer and the timing of automatic translation. Tests that touch outside state clear it first,
 * and the autostart file goes to a temporary directory. The timing tests pass in their own clock,
 * so no test has to wait.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/win32/registry.h"
#include "quick/app/hot_key.h"
#include "quick/app/resident_mode.h"
#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/window/auto_translation.h"
#include "quick/window/source_text.h"
#include "testsupport/temp_dir.h"

namespace mv::quick {
namespace {

constexpr const char* kPrefKey = "Software\\Merovance\\TenzoMulti\\TenzoQuick\\TenzoQuick Preferences";

void DeleteKey(const char* path) { RegDeleteTreeA(HKEY_CURRENT_USER, path); }

// Writes past the preference class, so that a test can store a value under the wrong type or size.
// It returns void because ASSERT_EQ needs that; a failed assertion leaves only this helper, and
// the test goes on.
void WriteRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kPrefKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

class PrefFileTest : public ::testing::Test {
protected:
    // Deletes the parent of kPrefKey, which takes the whole tree below it along.
    void SetUp() override { DeleteKey("Software\\Merovance\\TenzoMulti\\TenzoQuick"); }
};

TEST_F(PrefFileTest, EmptyKeyGivesEveryDefault) {
    ViderAvovoPrefFile prefs;
    struct BoolCase {
        BoolOption option;
        bool expected;
    };
    for (const BoolCase& c : {BoolCase{kAppFloats, false}, {kSrcFromClipboard, false}, {kShowStatusBar, true},
                              {kShowSrcWindow, true}, {kShowMenuBar, true}, {kAllowSmartCutAndPaste, true},
                              {kAllowDragAndDropOfText, true}, {kTaskBarIcon, true}, {kWindowPinned, true},
                              {kUseSplitterHandV, true}, {kAutoResizeCommand, false}, {kFindWrapAtEnd, true}}) {
        EXPECT_EQ(prefs.Read(c.option), c.expected) << c.option.name;
    }
    struct DWordCase {
        DWordOption option;
        DWORD expected;
    };
    for (const DWordCase& c : {DWordCase{kMainWindowTop, 0x80000000u}, {kMainWindowLeft, 0x80000000u},
                               {kMainWindowWidth, 400}, {kMainWindowHeight, 300}, {kAutoTranslate, 1},
                               {kUseHotKey, 0}, {kHotKey, 0x651}, {kTickCount, 750}, {kResidentCommand, 0}}) {
        EXPECT_EQ(prefs.Read(c.option), c.expected) << c.option.name;
    }
    EXPECT_EQ(prefs.ReadText(kCurrentLanguagePair), "");
    // Reading writes nothing back.
    DWORD value = 0;
    // ReadDWord supplies no default, so false shows that the 750 read above was made up on the fly
    // and not stored.
    EXPECT_FALSE(prefs.ReadDWord("TickCount", value));
}

TEST_F(PrefFileTest, ValuesOfAnotherTypeCountAsMissing) {
    ViderAvovoPrefFile prefs;
    // The size 5 is the four digits plus the closing zero. The two zero bytes below would read as
    // false if they were accepted, so the default true shows that they were ignored.
    WriteRaw("HotKey", REG_SZ, "1105", 5);
    const BYTE two[2] = {0, 0};
    WriteRaw("ShowStatusBar", REG_BINARY, two, 2);
    EXPECT_EQ(prefs.Read(kHotKey), 0x651u);
    EXPECT_TRUE(prefs.Read(kShowStatusBar));
    // Writing replaces a value of the wrong type, and from then on reads return the new value
    // instead of the default.
    prefs.Write(kHotKey, 0x451);
    prefs.Write(kShowStatusBar, false);
    EXPECT_EQ(prefs.Read(kHotKey), 0x451u);
    EXPECT_FALSE(prefs.Read(kShowStatusBar));
}

TEST_F(PrefFileTest, KeyDeletedWhileRunningComesBackAtTheNextAccess) {
    ViderAvovoPrefFile prefs;
    prefs.Write(kTickCount, 300);
    DeleteKey("Software\\Merovance\\TenzoMulti\\TenzoQuick");
    // The same object must neither return the 300 it wrote nor fail on the deleted key. The write
    // that follows has to create the key again.
    EXPECT_EQ(prefs.Read(kTickCount), 750u);
    prefs.Write(kTickCount, 500);
    // Read through a new object, so the 500 must come from the registry and not from anything the
    // first object kept.
    EXPECT_EQ(ViderAvovoPrefFile().Read(kTickCount), 500u);
}

TEST(HotKeyTest, StoredValueBecomesBinding) {
    struct Case {
        DWORD use;
        DWORD hotKey;
        HotKeyBinding expected;
    };
    // In the stored form 0x100 is Shift, 0x200 Control and 0x400 Alt, over the key in the low
    // byte. 0xA70 is 0x800 + 0x200 + 0x70: the 0x800 flag falls away and Control with key 0x70
    // remains. With `use` 0 the binding is empty whatever key is stored.
    for (const Case& c : {Case{1, 0x651, {0x51, MOD_CONTROL | MOD_ALT}}, {1, 0x451, {0x51, MOD_ALT}},
                          {1, 0x151, {0x51, MOD_SHIFT}}, {1, 0xA70, {0x70, MOD_CONTROL}},  // extended flag dropped
                          {0, 0x651, {0, 0}}}) {
        EXPECT_EQ(HotKeyFromPreferences(c.use, c.hotKey), c.expected) << std::hex << c.hotKey;
    }
}

class ResidentTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        client::RunAppPrefFile().DeleteValue(kRunEntryName);
    }

    // The count is signed and may go below zero, so a reference dropped without having been taken
    // shows up as -1.
    struct Counter : AppReferences {
        void TakeReference() override { ++count; }
        void DropReference() override { --count; }
        int count = 0;
    };

    testing::TempDir config_;
};

TEST_F(ResidentTest, RunValueQuotesTheProgramPath) {
    // The quotes keep a path with spaces together as one argument. The two blanks before /Startup
    // belong to the expected form, and an empty path gets no quotes.
    EXPECT_EQ(ResidentRunCommand("/opt/my apps/TenzoQuick"), "\"/opt/my apps/TenzoQuick\"  /Startup");
    EXPECT_EQ(ResidentRunCommand(""), "  /Startup");
}

TEST_F(ResidentTest, TogglingTwiceRestoresEntryAndReferences) {
    Counter references;
    SetResident(references, true, true, true);
    EXPECT_TRUE(ResidentEntryExists());
    EXPECT_EQ(references.count, 1);
    std::string command;
    ASSERT_TRUE(client::RunAppPrefFile().ReadString(kRunEntryName, command));
    // Only the start and the end are compared, since the program path between them is not fixed
    // here.
    EXPECT_EQ(command.front(), '"');
    EXPECT_TRUE(command.ends_with("\"  /Startup")) << command;
    const std::string autostart = testing::ReadFile(config_ / "autostart/TenzoQuick.desktop");
    EXPECT_NE(autostart.find("Exec=\""), std::string::npos);
    // The autostart file has one blank before /Startup, while the Run value above has two.
    EXPECT_NE(autostart.find("\" /Startup\n"), std::string::npos);

    // Taking a second reference here would leave one over after the single switch-off below.
    SetResident(references, true, true, true);  // already resident: nothing
    EXPECT_EQ(references.count, 1);
    SetResident(references, false, true, true);
    EXPECT_FALSE(ResidentEntryExists());
    EXPECT_FALSE(std::filesystem::exists(config_ / "autostart/TenzoQuick.desktop"));
    EXPECT_EQ(references.count, 0);
}

TEST_F(ResidentTest, OlderUnquotedValueCountsAsResident) {
    // Written directly, so no reference was taken for it. Switching on finds the entry and does
    // nothing; switching off removes it and drops a reference, which gives -1.
    client::RunAppPrefFile().WriteString(kRunEntryName, "/usr/bin/TenzoQuick  /Startup");
    Counter references;
    SetResident(references, true, true, true);
    EXPECT_EQ(references.count, 0);
    SetResident(references, false, true, true);
    EXPECT_EQ(references.count, -1);
    EXPECT_FALSE(ResidentEntryExists());
    // The close path of a window that is not resident: nothing more to give back.
    SetResident(references, false, true, false);
    EXPECT_EQ(references.count, -1);
}

TEST(SourceTextTest, PaneFormAndEngineForm) {
    SourceTextCache cache;
    cache.Set(u"a\r\nb\rc");
    EXPECT_EQ(cache.PaneText(), u"a\nb\nc");
    EXPECT_EQ(cache.EngineText(), u"a\r\nb\r\nc");
    // Chunks are cut from the engine form, 7 units long here: 3 now, then the remaining 4 although
    // 100 are asked for, then an empty chunk that marks the end.
    EXPECT_EQ(cache.ReadChunk(3), u"a\r\n");
    EXPECT_EQ(cache.ReadChunk(100), u"b\r\nc");
    EXPECT_EQ(cache.ReadChunk(4), u"");
    cache.ResetReadOffset();
    EXPECT_EQ(cache.ReadChunk(1), u"a");
    cache.Clear();
    EXPECT_TRUE(cache.Empty());
}

TEST(AutoTranslationTest, DueTickCountAfterTheLastEdit) {
    // 0xFFFFFF00 lies 256 ticks before the wrap. After 749 more the clock reads 493, and only an
    // unsigned difference still yields 749.
    DWORD now = 0xFFFFFF00u;  // the clock wraps during the wait
    AutoTranslationSchedule schedule([&] { return now; });
    EXPECT_FALSE(schedule.Due(750));
    schedule.NoteEdit();
    now += 749;
    EXPECT_FALSE(schedule.Due(750));
    schedule.NoteEdit();  // a keystroke postpones it
    now += 749;
    EXPECT_FALSE(schedule.Due(750));
    now += 1;
    EXPECT_TRUE(schedule.Due(750));
    // Starting uses up the edit, so nothing is due again until the next one.
    schedule.Started();
    EXPECT_FALSE(schedule.Due(750));
}

TEST(AutoTranslationTest, TextSetByTheProgramIsDueAtOnce) {
    DWORD now = 10;
    AutoTranslationSchedule schedule([&] { return now; });
    // The clock stands still in this test, so only the kind of the last note can make the text
    // due. NoteTextSet has to override the wait begun here, and a later NoteEdit brings the wait
    // back.
    schedule.NoteEdit();  // the pane's change notification comes first
    schedule.NoteTextSet();
    EXPECT_TRUE(schedule.Due(750));
    schedule.NoteEdit();
    EXPECT_FALSE(schedule.Due(750));
}

}  // namespace
}  // namespace mv::quick
