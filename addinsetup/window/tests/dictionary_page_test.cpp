// The SS dictionary page and menus over a scripted vendor registry.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "addinsetup/tests/addinsetup_test_support.h"
#include "addinsetup/window/addin_setup_view.h"
#include "addinsetup/window/dictionary_table.h"
#include "addinsetup/window/main_frame.h"
#include "addinsetup/window/tests/scripted_commands.h"
#include "clientbase/qt/tests/qt_test_support.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::addinsetup {
namespace {

using client::testing::QtTest;
using namespace mv::addinsetup::testing;

// Feeds scripted vendor keys to ReadDictionaryTable and to the window built over them. Entries run
// from the registry through the table into lists 1083 (English) and 1084 (Japanese) and the two
// matching menus; a choice made in the English list or menu travels back as an id and a type under
// kSSDicChoiceKey. The registry is shared state that outlives a fixture object, so SetUp clears it
// first. Keys, and the viewer registration where a test needs live lists, are written before Open
// builds the window.
class DictionaryPageTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // The results are ignored on purpose of the order: on a first run these trees do not exist
        // and the delete simply fails. WithoutTheViewerNothingIsOfferedOrWritten needs the
        // viewer's class gone, since another test may have registered it.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SystemSoft");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kDictionaryViewerProgID);
    }
    void TearDown() override {
        // The window was built on commands_, so it goes while that member still exists, and before
        // the base fixture tears down.
        frame_.reset();
        QtTest::TearDown();
    }

    // Registers the viewer's class with a file that really exists in temp_. Tests that expect
    // filled lists call this before Open; without it the lists stay disabled.
    void Viewer() {
        mv::testing::WriteFile(temp_.path() / "viewer", "x");
        RegisterClass(kDictionaryViewerProgID, "{5D000000-0000-0000-0000-000000000001}",
                      (temp_.path() / "viewer").string());
    }
    // The group flag switches the parent key and both value names, so a dictionary and a group may
    // carry the same id without overwriting each other.
    static void Dictionary(const std::string& key, DWORD id, const std::string& name, bool group = false) {
        const std::string path = std::string(group ? kSSGroupKey : kSSDictionaryKey) + "\\" + key;
        WriteDword(HKEY_LOCAL_MACHINE, path, group ? "GroupID" : "DicID", id);
        WriteString(HKEY_LOCAL_MACHINE, path, group ? "GroupName" : "DicName", name);
    }
    // Stores the name byte for byte, so a test decides whether a terminator is present: the size
    // passed is bytes.size(), and 80 letters are stored as exactly 80 bytes.
    static void RawName(const std::string& key, DWORD id, const std::string& bytes) {
        const std::string path = std::string(kSSDictionaryKey) + "\\" + key;
        WriteDword(HKEY_LOCAL_MACHINE, path, "DicID", id);
        HKEY handle = nullptr;
        // WriteDword has already made the key, so this only gets a handle to it. The ASSERT
        // returns from this helper alone, which is why it must return void; the calling test runs
        // on.
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle, "DicName", 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
        RegCloseKey(handle);
    }
    static std::vector<std::string> Texts(const DictionaryTable& table) {
        std::vector<std::string> texts;
        for (const DictionaryEntry& entry : table.entries) texts.push_back(DictionaryEntryText(entry));
        return texts;
    }
    // The tab is set before the frame is built, and OnInitialUpdate is called by hand. The
    // returned view belongs to frame_ and lasts until TearDown or another Open.
    CPiloAddinSetupView& Open() {
        commands_.tab = kDictionaryTab;
        frame_ = std::make_unique<CMainFrame>(commands_, 1);
        frame_->View()->OnInitialUpdate();
        return *frame_->View();
    }
    // Null buffers ask only whether the value is there. A missing key counts as a missing value.
    static bool ValueExists(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSSDicChoiceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
        const bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return found;
    }
    // Yields 0 when the key or the value is missing, so a 0 cannot prove that something was
    // stored; ValueExists tells the two apart.
    static DWORD Value(const char* name) {
        HKEY key = nullptr;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kSSDicChoiceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
        return value;
    }

    mv::testing::TempDir temp_;
    ScriptedCommands commands_;
    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(DictionaryPageTest, TableIsReadAndOrdered) {
    struct Case {
        const char* name;
        std::function<void()> script;
        std::vector<std::string> expected;
    } cases[] = {
        {"two dictionaries and a group",
         [] {
             Dictionary("A", 1, "A");
             Dictionary("B", 2, "B");
             Dictionary("G", 3, "G", true);
         },
         {"B", "A", "G（グループ）"}},
        {"the top bit goes last",
         [] {
             // Read as a signed 32-bit number 0x80000001 is -2147483647, so in descending order it
             // falls behind 5.
             Dictionary("1", 0x80000001, "high");
             Dictionary("2", 5, "five");
         },
         {"five", "high"}},
        {"an empty name or a missing id is left out",
         [] {
             Dictionary("1", 7, "");
             WriteString(HKEY_LOCAL_MACHINE, std::string(kSSDictionaryKey) + "\\2", "DicName", "no id");
             Dictionary("3", 9, "kept");
         },
         {"kept"}},
        {"a name without terminator is whole, one of 81 bytes left out",
         [] {
             // The limit counts stored bytes: 80 without a terminator are kept whole, 81 drop the
             // entry rather than shorten its name.
             RawName("1", 1, std::string(80, 'x'));
             RawName("2", 2, std::string(81, 'y'));
             // The explicit length 7 keeps both zero bytes after the five letters; the expected
             // text ends at the first of them.
             RawName("3", 3, std::string("short\0\0", 7));
         },
         {"short", std::string(80, 'x')}},
        {"no vendor keys", [] {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case, so the keys of the case before must go here or
        // they would join this table.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\SystemSoft");
        c.script();
        DictionaryTable table;
        ReadDictionaryTable(table);
        EXPECT_EQ(Texts(table), c.expected);
    }
}

TEST_F(DictionaryPageTest, DictionariesFillTheTableFirst) {
    for (int i = 0; i < 130; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "D%03d", i);
        Dictionary(key, static_cast<DWORD>(i + 1), key);
    }
    // These groups reuse ids 1 to 3, so the id alone could not show that one slipped in; the loop
    // below checks the kind as well.
    for (int i = 0; i < 3; ++i) Dictionary("G" + std::to_string(i), static_cast<DWORD>(i + 1), "g", true);
    DictionaryTable table;
    ReadDictionaryTable(table);
    // 130 dictionaries and 3 groups compete for 128 places. The assertion also keeps the loop from
    // passing on an empty table.
    ASSERT_EQ(table.entries.size(), 128u);
    for (const DictionaryEntry& entry : table.entries) {
        EXPECT_EQ(entry.kind, kDictionaryKind);
        // Ids are the key number plus one, so D128 and D129 hold 129 and 130. Those are the ones
        // dropped, though the highest ids are listed first: the cut follows reading order, not the
        // sorted order.
        EXPECT_LT(entry.id, 129u);
    }
}

TEST_F(DictionaryPageTest, PageAndMenusListTheEntriesWithTheStoredChoice) {
    Viewer();
    Dictionary("A", 1, "A");
    Dictionary("B", 2, "B");
    Dictionary("G", 3, "G", true);
    // Id 3 with type 2 names the group G, the third entry, hence index 3 in the Japanese list. No
    // English pair is stored, so that list stays on item 0.
    WriteDword(HKEY_CURRENT_USER, kSSDicChoiceKey, "JpnDct", 3);
    WriteDword(HKEY_CURRENT_USER, kSSDicChoiceKey, "JpnType", 2);
    CPiloAddinSetupView& view = Open();
    QComboBox* english = view.List(1083);
    ASSERT_EQ(english->count(), 4);
    EXPECT_EQ(english->itemText(0), QString::fromUtf8("指定しない（直前の辞書をそのまま使用する）"));
    EXPECT_EQ(english->itemText(1), QStringLiteral("B"));
    EXPECT_EQ(english->itemText(3), QString::fromUtf8("G（グループ）"));
    EXPECT_EQ(english->currentIndex(), 0);
    EXPECT_EQ(view.List(1084)->currentIndex(), 3);
    const QList<QAction*> items = frame_->GetEnglishDictionaryMenu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->text(), QStringLiteral("B(&1)"));
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_TRUE(frame_->GetJapaneseDictionaryMenu()->actions()[3]->isChecked());
    client::testing::SaveScreenshot(frame_.get(), "addinsetup_dictionary_entries");

    // The third entry from the list writes its id and kind; the menu follows.
    english->setCurrentIndex(3);
    // Setting the index from code does not make QComboBox emit activated, which is reserved for
    // the user's choice, so the test emits it itself.
    english->activated(3);
    EXPECT_EQ(Value("EngDct"), 3u);
    EXPECT_EQ(Value("EngType"), 2u);
    EXPECT_TRUE(frame_->GetEnglishDictionaryMenu()->actions()[3]->isChecked());
    EXPECT_FALSE(frame_->GetEnglishDictionaryMenu()->actions()[0]->isChecked());
    // Item 0 from the menu deletes the pair and selects the list's first item.
    frame_->Action(kEnglishDictionaryFirst)->trigger();
    EXPECT_FALSE(ValueExists("EngDct"));
    EXPECT_FALSE(ValueExists("EngType"));
    EXPECT_EQ(english->currentIndex(), 0);
    // Item 0 is the fixed entry, so an offset of 2 means the second table entry: A, with id 1 and
    // the dictionary type 1.
    frame_->Action(kEnglishDictionaryFirst + 2)->trigger();
    EXPECT_EQ(Value("EngDct"), 1u);
    EXPECT_EQ(Value("EngType"), 1u);
}

TEST_F(DictionaryPageTest, StoredKindMustMatch) {
    Viewer();
    Dictionary("A", 1, "A");
    // Id 1 exists, but as a dictionary, while type 2 asks for a group. The pair therefore matches
    // nothing and both list and menu fall back to item 0.
    WriteDword(HKEY_CURRENT_USER, kSSDicChoiceKey, "EngDct", 1);
    WriteDword(HKEY_CURRENT_USER, kSSDicChoiceKey, "EngType", 2);
    EXPECT_EQ(Open().List(1083)->currentIndex(), 0);
    EXPECT_TRUE(frame_->GetEnglishDictionaryMenu()->actions()[0]->isChecked());
}

TEST_F(DictionaryPageTest, MenuAccessKeysRunOneToNineThenLetters) {
    DictionaryEntry entry{kDictionaryKind, 1, "D"};
    EXPECT_EQ(DictionaryMenuText(entry, 0), "D(&1)");
    EXPECT_EQ(DictionaryMenuText(entry, 8), "D(&9)");
    // The position counts from zero: 8 gives the key 9, 9 gives A and 10 gives B. The group suffix
    // stands before the access key.
    EXPECT_EQ(DictionaryMenuText(entry, 9), "D(&A)");
    entry.kind = kGroupKind;
    EXPECT_EQ(DictionaryMenuText(entry, 10), "D（グループ）(&B)");
}

TEST_F(DictionaryPageTest, WithoutTheViewerNothingIsOfferedOrWritten) {
    Dictionary("A", 1, "A");
    CPiloAddinSetupView& view = Open();
    EXPECT_FALSE(view.List(1083)->isEnabled());
    EXPECT_FALSE(view.List(1084)->isEnabled());
    // The vendor's dictionary A is in the registry, yet the list holds a single item.
    EXPECT_EQ(view.List(1083)->count(), 1);
    QMenu* popup = frame_->BarPopup(3);
    EXPECT_FALSE(popup->actions()[0]->isEnabled());
    EXPECT_FALSE(popup->actions()[1]->isEnabled());
    EXPECT_EQ(frame_->GetEnglishDictionaryMenu()->actions().size(), 1);
    HKEY key = nullptr;
    // RegOpenKeyExA never creates a key, so its failure shows that opening the page wrote no
    // choice.
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kSSDicChoiceKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

}  // namespace
}  // namespace mv::addinsetup
