// The component list and the browser's context-menu entries, on a registry of
// the test's own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addinsetup/app_profile.h"
#include "addinsetup/component_list.h"
#include "addinsetup/ie_menu_ext_list.h"
#include "addinsetup/tests/addinsetup_test_support.h"

namespace mv::addinsetup {
namespace {

using namespace mv::addinsetup::testing;

// Exercises how components offer entries for the browser's context menu and how those reach the
// user's registry. Offers are read from MenuExt subkeys under each ProgID, kept when the
// component's server file is found, and sorted by order. CIEMenuExtList splits them into a
// registered and an available list, writes the registered ones as browser keys with lettered
// names, and notes those names in the profile as Menu0, Menu1 and so on. The tests prepare the
// keys, run a list in one call or step by step, and compare what is left. Dictionary choices and
// key-name parsing are checked separately at the end.
const std::string kRoot = kComponentRoot;

class ComponentListTest : public ::testing::Test {
protected:
    // A component whose server file exists (or not).
    std::string Component(const std::string& progID, bool serverPresent = true) {
        // Seven zeros and one digit make the eight-digit first group, so the ids stay well formed
        // for up to nine components in a test.
        const std::string classId = "{0000000" + std::to_string(++classes_) + "-0000-0000-0000-000000000000}";
        const auto server = temp_ / (progID + ".bin");
        if (serverPresent) mv::testing::WriteFile(server, "x");
        RegisterClass(progID, classId, server.string());
        return progID;
    }

    void Offer(const std::string& progID, int n, const std::string& text, int order, int isDefault = -1,
               int option = -1, const std::string& script = "res://%MODULE%/1") {
        const std::string key = kRoot + "\\" + progID + "\\MenuExt" + std::to_string(n);
        WriteString(HKEY_LOCAL_MACHINE, key, "Text", text);
        WriteString(HKEY_LOCAL_MACHINE, key, "Script", script);
        WriteDword(HKEY_LOCAL_MACHINE, key, "Order", static_cast<DWORD>(order));
        // The -1 defaults leave Default and Option out of the registry altogether, so the reader
        // has to supply its own values.
        if (isDefault >= 0) WriteDword(HKEY_LOCAL_MACHINE, key, "Default", static_cast<DWORD>(isDefault));
        if (option >= 0) WriteDword(HKEY_LOCAL_MACHINE, key, "Option", static_cast<DWORD>(option));
    }

    // The suite's own offers: the bar's two entries, the example browser's and ours.
    void OfferSuiteEntries() {
        Component("TenzoIEBar.TranslationHBand");
        Offer("TenzoIEBar.TranslationHBand", 0, std::string("翻訳（横）バーで翻訳"), 50, 1, 63, "res://bar/205");
        Offer("TenzoIEBar.TranslationHBand", 1, std::string("翻訳（縦）バーで翻訳"), 60, 1, 63, "res://bar/206");
        Component("PiloExampleBrowser.Application");
        Offer("PiloExampleBrowser.Application", 0, std::string("例文ブラウザ"), 110, 0, 63, "res://browser/160");
        Component("PiloAddinSetupExe.Application");
        Offer("PiloAddinSetupExe.Application", 0, std::string("ルリズ翻訳の設定"), 180, 0, 63, "res://setup/166");
    }

    static std::string BrowserKey(const std::string& name) { return std::string(kBrowserMenuExtKey) + "\\" + name; }

    static void Register(CIEMenuExtList& list) { list.ResetBrowserEntries(); }

    static int Contexts(const std::string& name) {
        HKEY key = nullptr;
        int value = -1;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, BrowserKey(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
        ReadNumber(key, "Contexts", value);
        RegCloseKey(key);
        return value;
    }

    mv::testing::TempDir temp_;
    int classes_ = 0;
};

TEST_F(ComponentListTest, ServerChecksTellWhyAComponentIsAbsent) {
    Component("Present.App");
    Component("Missing.App", false);
    // The file exists, yet the check ends in kFileMissing: the quotes are taken as part of the
    // path.
    RegisterClass("Quoted.App", "{1}", "\"" + (temp_ / "Present.App.bin").string() + "\"");
    // The CLSID key is there but has only a named value, which separates kNoClassId from the
    // missing key of Nothing.App.
    WriteString(HKEY_CLASSES_ROOT, "NoId.App\\CLSID", "Other", "x");
    // Class {2} is named but never registered, so the lookup gets as far as the id and finds no
    // server path.
    WriteString(HKEY_CLASSES_ROOT, "NoServer.App\\CLSID", "", "{2}");
    RegisterClass("Inproc.App", "{3}", (temp_ / "Present.App.bin").string(), "InprocServer32");
    struct Case {
        const char* progID;
        int result;
        int status;
        int localServer;
    } cases[] = {
        {"Present.App", 1, CComponentServer::kPresent, 1},
        {"Missing.App", 0, CComponentServer::kFileMissing, 0},
        {"Quoted.App", 0, CComponentServer::kFileMissing, 0},
        {"Nothing.App", 0, CComponentServer::kNoClassKey, 0},
        {"NoId.App", 0, CComponentServer::kNoClassId, 0},
        {"NoServer.App", 0, CComponentServer::kNoServerPath, 0},
        // The in-process server counts for the component list, not for the local-server check.
        {"Inproc.App", 1, CComponentServer::kPresent, 0},
        {"", 0, CComponentServer::kNoClassKey, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progID);
        CComponentServer server;
        EXPECT_EQ(server.Check(c.progID), c.result);
        EXPECT_EQ(server.status(), c.status);
        EXPECT_EQ(IsLocalServerPresent(std::string(c.progID)), c.localServer);
    }
    EXPECT_EQ(IsLocalServerPresent(u"Present.App"), 1);
    EXPECT_EQ(IsLocalServerPresent(static_cast<const char16_t*>(nullptr)), 0);
}

// Seven offers go in and four come out: the one after the gap, C.App without a server file and
// D.App without a class are dropped. The orders 10, 20, 20, 30 then give b1, a0, b0 and the long
// script.
TEST_F(ComponentListTest, ReadingOffersPresentComponentsInOrderWithDefaults) {
    Component("B.App");
    Offer("B.App", 0, "b0", 20, 1);
    Offer("B.App", 1, "b1", 10, 2, 5);
    Offer("B.App", 3, "after a gap", 1);  // MenuExt2 is missing: never read
    Component("A.App");
    Offer("A.App", 0, "a0", 20);
    Component("C.App", false);
    Offer("C.App", 0, "no server", 0, 1);
    WriteString(HKEY_LOCAL_MACHINE, kRoot + "\\D.App\\MenuExt0", "Text", "no class");
    Component("E.App");
    // 300 characters exceed the script's limit; the entry is still listed, only its script is
    // lost.
    Offer("E.App", 0, "long script", 30, 1, -1, std::string(300, 's'));

    CComponentMenuExtArray array;
    EXPECT_EQ(array.Read(), 4);
    std::vector<std::string> texts;
    for (const auto& entry : array.entries()) texts.push_back(entry->text);
    // Equal orders keep reading order: A.App enumerates before B.App.
    EXPECT_EQ(texts, (std::vector<std::string>{"b1", "a0", "b0", "long script"}));
    const auto& entries = array.entries();
    EXPECT_EQ(entries[0]->option, 5);
    EXPECT_EQ(entries[0]->isDefault, 0);  // Default 2 is not 1
    EXPECT_EQ(entries[1]->option, 63);
    EXPECT_EQ(entries[1]->isDefault, 0);
    EXPECT_EQ(entries[2]->isDefault, 1);
    EXPECT_EQ(entries[3]->script, "");  // too long for its buffer
}

TEST_F(ComponentListTest, EmptyComponentListWritesAndClearsNothing) {
    WriteString(HKEY_CURRENT_USER, BrowserKey("Foreign"), "", "x");
    CIEMenuExtList list;
    Register(list);
    EXPECT_EQ(list.OfferedCount(), 0);
    EXPECT_EQ(list.RegisteredCount(), 0);
    EXPECT_EQ(list.AvailableCount(), 0);
    EXPECT_EQ(BrowserKeys(), std::vector<std::string>{"Foreign"});
    EXPECT_EQ(list.HasRegisteredEntries(), 0);
}

TEST_F(ComponentListTest, RegistrationWritesTheDefaultEntriesLetteredFromA) {
    OfferSuiteEntries();
    CIEMenuExtList list;
    Register(list);
    // The letter follows the position in the registered list: index 0 (order 50) gives &A, index 1
    // (order 60) gives &B.
    const std::string first = std::string("テンゾ英和！(&A) 翻訳（横）バーで翻訳");
    const std::string second = std::string("テンゾ英和！(&B) 翻訳（縦）バーで翻訳");
    EXPECT_EQ(BrowserKeys(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(Contexts(first), 63);
    std::string script;
    EXPECT_TRUE(ReadBoundedString(HKEY_CURRENT_USER, BrowserKey(second), nullptr, 256, script));
    EXPECT_EQ(script, "res://bar/206");
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu0"), first);
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu1"), second);
    EXPECT_EQ(list.HasRegisteredEntries(), 1);
    ASSERT_EQ(list.AvailableCount(), 2);
    EXPECT_EQ(*list.AvailableText(0), std::string("例文ブラウザ"));
    EXPECT_EQ(list.AvailableText(2), nullptr);

    // A second registration finds its own keys and ends with the same menu.
    CIEMenuExtList again;
    Register(again);
    EXPECT_EQ(BrowserKeys(), (std::vector<std::string>{first, second}));

    // This list has loaded no components; the keys are found and deleted all the same.
    CIEMenuExtList removal;
    removal.RemoveRegisteredEntries();
    EXPECT_TRUE(BrowserKeys().empty());
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu0", "unset"), "");
    EXPECT_EQ(removal.HasRegisteredEntries(), 0);
}

// Five keys are present. Only the (&C) one has both an offered text and a script, so it is kept;
// (&A) names no offer and (&B) has no default value, so both are deleted. The other two lack the
// brand or the lettered form and are left alone.
TEST_F(ComponentListTest, ReadingBrowserKeysKeepsOursRenumbersAndDeletesStaleOnes) {
    OfferSuiteEntries();
    const std::string lettered = std::string("テンゾ英和！(&C) 例文ブラウザ");
    const std::string unknown = std::string("テンゾ英和！(&A) もう無い項目");
    const std::string noScript = std::string("テンゾ英和！(&B) ルリズ翻訳の設定");
    const std::string looseBrand = std::string("テンゾ英和！xyz");
    WriteString(HKEY_CURRENT_USER, BrowserKey(lettered), "", "res://old/160");
    WriteString(HKEY_CURRENT_USER, BrowserKey(unknown), "", "res://old/1");
    WriteString(HKEY_CURRENT_USER, BrowserKey(noScript), "Contexts", "x");
    WriteString(HKEY_CURRENT_USER, BrowserKey("Other(&A) x"), "", "res://other");
    WriteString(HKEY_CURRENT_USER, BrowserKey(looseBrand), "", "res://loose");

    CIEMenuExtList list;
    list.LoadComponentEntries();
    list.ReadRegisteredEntries();
    ASSERT_EQ(list.RegisteredCount(), 1);
    EXPECT_EQ(list.registered()[0]->position, 2);
    EXPECT_EQ(list.registered()[0]->script, "res://old/160");
    // The profile is filled from what was kept, so the only survivor sits at Menu0 even though its
    // letter is C.
    EXPECT_EQ(GetProfileString(kMenuProfileSection, "Menu0"), lettered);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BrowserKey(unknown)));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BrowserKey(noScript)));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, BrowserKey("Other(&A) x")));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, BrowserKey(looseBrand)));

    list.BuildAvailableList();
    // The browser key held no order, so 110 comes from the matching offer. One of the four offers
    // is registered, leaving three available.
    EXPECT_EQ(list.registered()[0]->order, 110);
    EXPECT_EQ(list.AvailableCount(), 3);
    // Writing letters the entries afresh, so the lone entry returns as (&A); the old (&C) key is
    // removed beforehand.
    list.RemoveRegisteredEntries();
    list.WriteRegisteredEntries();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BrowserKey(lettered)));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, BrowserKey(std::string("テンゾ英和！(&A) 例文ブラウザ"))));
}

TEST_F(ComponentListTest, EditingMovesEntriesBetweenTheLists) {
    OfferSuiteEntries();
    CIEMenuExtList list;
    list.LoadComponentEntries();
    list.ResetToDefaults();
    // Registered: bar (50), bar (60); available: browser (110), settings (180).
    EXPECT_EQ(list.AddToRegistered(0, 0), 0);
    EXPECT_EQ(*list.RegisteredText(0), std::string("例文ブラウザ"));
    // Registered is now 110, 50, 60 and available holds 180 alone; an index past the end, such as
    // 5, gives -1 and moves nothing.
    EXPECT_EQ(list.AddToRegistered(5, 0), -1);
    EXPECT_EQ(list.RemoveFromRegistered(1), 0);  // order 50 goes before 180
    // Order 110 into available 50 and 180 lands at index 1.
    EXPECT_EQ(list.RemoveFromRegistered(0), 1);
    EXPECT_EQ(list.RemoveFromRegistered(3), -1);
    // Registered is down to 60 and available holds 50, 110, 180, so index 2 below is the settings
    // entry, which goes in at position 1.
    ASSERT_EQ(list.RegisteredCount(), 1);
    EXPECT_EQ(list.AddToRegistered(2, 1), 1);
    // A second argument of 1 moves the entry up and 0 moves it down; success gives 1, and index 2
    // of a two-entry list gives 0.
    EXPECT_EQ(list.MoveRegistered(1, 1), 1);
    EXPECT_EQ(*list.RegisteredText(0), std::string("ルリズ翻訳の設定"));
    EXPECT_EQ(list.MoveRegistered(0, 0), 1);
    EXPECT_EQ(*list.RegisteredText(1), std::string("ルリズ翻訳の設定"));
    EXPECT_EQ(list.MoveRegistered(2, 1), 0);
    EXPECT_EQ(list.IsComponentText(std::string("例文ブラウザ")), 1);
    EXPECT_EQ(list.IsComponentText("nothing"), 0);
}

// The result is the index of the table row whose id and kind both match, or -1. Id 2 with kind 1
// gives row 2 and not row 1, which has the same id but kind 0.
TEST(DictionaryChoiceTest, StoredChoiceIsFoundByIdAndKind) {
    const std::vector<DictionaryChoice> table = {{1, 0}, {2, 0}, {2, 1}};
    EXPECT_EQ(ReadEnglishChoice(table), -1);
    const std::string key = "Software\\Merovance\\TenzoIP\\SSDic";
    WriteDword(HKEY_CURRENT_USER, key, "EngDct", 2);
    EXPECT_EQ(ReadEnglishChoice(table), -1);  // no kind stored
    WriteDword(HKEY_CURRENT_USER, key, "EngType", 1);
    EXPECT_EQ(ReadEnglishChoice(table), 2);
    WriteDword(HKEY_CURRENT_USER, key, "JpnDct", 1);
    WriteDword(HKEY_CURRENT_USER, key, "JpnType", 0);
    EXPECT_EQ(ReadJapaneseChoice(table), 0);
    WriteDword(HKEY_CURRENT_USER, key, "JpnType", 5);
    EXPECT_EQ(ReadJapaneseChoice(table), -1);
    EXPECT_EQ(ReadEnglishChoice({}), -1);
}

// The space after the bracket is part of the form: "(&A) " parses with empty text, "(&A)" does
// not. Letters of either case are taken, the digit is not, and the brand has to start the name.
TEST(MenuKeyNameTest, OnlyTheLetteredFormIsOurs) {
    struct Case {
        std::string name;
        bool ours;
        char letter;
        std::string text;
    } cases[] = {
        {std::string("テンゾ英和！(&A) 翻訳"), true, 'A', std::string("翻訳")},
        {std::string("テンゾ英和！(&c) x"), true, 'c', "x"},
        {std::string("テンゾ英和！(&A) "), true, 'A', ""},
        {std::string("テンゾ英和！(&A)"), false, 0, ""},
        {std::string("テンゾ英和！(&1) x"), false, 0, ""},
        {std::string("テンゾ英和！xyz"), false, 0, ""},
        {std::string("x テンゾ英和！(&A) x"), false, 0, ""},
        {"Other(&A) x", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char letter = 0;
        std::string text;
        EXPECT_EQ(ParseMenuKeyName(c.name, letter, text), c.ours);
        if (c.ours) {
            EXPECT_EQ(letter, c.letter);
            EXPECT_EQ(text, c.text);
        }
    }
    EXPECT_EQ(MenuKeyName(1, "t"), std::string("テンゾ英和！(&B) t"));
    EXPECT_TRUE(EqualIgnoringCase("Abc" + std::string("翻訳"), "aBC" + std::string("翻訳")));
    EXPECT_FALSE(EqualIgnoringCase("abc", "abd"));
}

}  // namespace
}  // namespace mv::addinsetup
