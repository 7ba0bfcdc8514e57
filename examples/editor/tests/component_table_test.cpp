/*
 * Checks how the component table is read from the registry. The fixture writes component entries
 * and class registrations, each test reads them into a fresh table, and the expectations cover
 * order within a group, the server file check, defaults and text length limits. A last test feeds
 * raw bytes to the two value decoders without any registry.
 */
#include "examples/editor/component_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "examples/editor/editor_settings.h"
#include "platform/win32/registry.h"
#include "testsupport/temp_dir.h"

namespace mv::examples {
namespace {

// Starts each test with an empty component list and one real file that can stand as a server path.
// Class registrations are not cleared here, so the tests use different ProgIDs and class ids.
class ScriptedRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kComponentListKey);
        existing_ = (dir_ / "server").string();
        std::ofstream(existing_) << "x";
    }

    static void SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value,
                          DWORD type = REG_SZ) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // An empty name is passed as null, which addresses the key's default value. The size takes
        // in the closing NUL, as registry strings expect.
        RegSetValueExA(key, name.empty() ? nullptr : name.c_str(), 0, type,
                       reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    static void SetNumber(const std::string& path, const std::string& name, DWORD value) {
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
    // A class whose servers are the given values ("" leaves a server out).
    void RegisterClass(const std::string& progId, const std::string& clsid, const std::string& local,
                       const std::string& inproc) {
        // The ProgID leads to the class id, and the server paths hang under that class id, so both
        // parts are needed to find a server.
        SetString(HKEY_CLASSES_ROOT, progId + "\\CLSID", "", clsid);
        if (!local.empty()) SetString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\LocalServer32", "", local);
        if (!inproc.empty()) SetString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", inproc);
    }
    static std::string Info(const std::string& progId, int n) {
        return std::string(kComponentListKey) + "\\" + progId + "\\Info" + std::to_string(n);
    }
    void AddEntry(const std::string& progId, int n, DWORD group, DWORD order, const std::string& text) {
        SetNumber(Info(progId, n), "GroupID", group);
        SetNumber(Info(progId, n), "Order", order);
        SetString(HKEY_LOCAL_MACHINE, Info(progId, n), "Text", text);
    }

    testing::TempDir dir_;
    std::string existing_;
};

TEST_F(ScriptedRegistry, GroupsKeepAscendingOrderWithEqualOrdersInReadingOrder) {
    RegisterClass("A.App", "{A}", existing_, "");
    // The orders are 5, 3, 5, 1 in reading order. Sorted they give one, three, and then the two
    // fives, with Info0 before Info2 because equal orders must not swap.
    AddEntry("A.App", 0, 40, 5, "first five");
    AddEntry("A.App", 1, 40, 3, "three");
    AddEntry("A.App", 2, 40, 5, "second five");
    AddEntry("A.App", 3, 40, 1, "one");
    // A different group under the same ProgID, which must not show up in group 40.
    AddEntry("A.App", 4, 10, 0, "popup");
    ComponentTable table;
    ReadComponentTable(table);
    std::vector<std::string> texts;
    for (const auto& entry : table.Group(40)) texts.push_back(entry.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "three", "first five", "second five"}));
    ASSERT_EQ(table.GroupCount(10), 1u);
    EXPECT_EQ(table.Group(10)[0].ProgID, "A.App");
    EXPECT_EQ(table.Group(10)[0].ServerPath, existing_);
    // Values that are not there keep their defaults.
    EXPECT_EQ(table.Group(10)[0].Panel, 1);
    EXPECT_EQ(table.Group(10)[0].IE, 1);
    EXPECT_EQ(table.Group(10)[0].Option, 0);
}

TEST_F(ScriptedRegistry, PresenceCheckUsesTheServerValueWhole) {
    struct Case {
        const char* local;
        bool inprocExists;
        bool listed;
    };
    const std::string withArguments = existing_ + " /Automation";
    const std::string missing = (dir_ / "missing").string();
    const Case cases[] = {
        {"", true, true},                       // no LocalServer32: InprocServer32
        {"args", true, false},                  // a path with arguments names no file
        {"missing", true, false},               // LocalServer32 names nothing: no fall-back
        {"existing", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        // Each case starts clean. An empty path writes no key, so a LocalServer32 left by the case
        // before would otherwise still be found.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kComponentListKey);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{C}");
        const std::string local = std::string(c.local) == "args"      ? withArguments
                                  : std::string(c.local) == "missing" ? missing
                                  : std::string(c.local) == "existing" ? existing_
                                                                        : "";
        // The InprocServer32 value is always written, and names either the real file or a missing
        // one.
        RegisterClass("C.App", "{C}", local, c.inprocExists ? existing_ : missing);
        AddEntry("C.App", 0, 40, 0, "c");
        ComponentTable table;
        ReadComponentTable(table);
        EXPECT_EQ(table.GroupCount(40), c.listed ? 1u : 0u) << c.local << " " << c.inprocExists;
    }
}

TEST_F(ScriptedRegistry, TwoInfoKeysFileTwoEntriesAndLongTextIsMissing) {
    RegisterClass("D.App", "{D}", existing_, "");
    // 300 characters are too long for a text value, so Text is expected to stay empty while the
    // entry itself is still listed.
    AddEntry("D.App", 0, 10, 0, std::string(300, 'x'));
    AddEntry("D.App", 1, 40, 0, "dictionary");
    // 258 characters still fit, so this value must come back whole.
    SetString(HKEY_LOCAL_MACHINE, Info("D.App", 0), "LongText", std::string(258, 'y'));
    ComponentTable table;
    ReadComponentTable(table);
    ASSERT_EQ(table.GroupCount(10), 1u);
    ASSERT_EQ(table.GroupCount(40), 1u);
    EXPECT_EQ(table.Group(10)[0].Text, "");
    EXPECT_EQ(table.Group(10)[0].LongText.size(), 258u);
    // Both entries belong to one ProgID and so carry the same server path, though they are in
    // different groups.
    EXPECT_EQ(table.Group(40)[0].ServerPath, table.Group(10)[0].ServerPath);
}

TEST(ComponentValues, NumbersFromTheFirstFourBytesOfAnyValue) {
    EXPECT_EQ(DecodeNumberValue({}), 0);
    EXPECT_EQ(DecodeNumberValue({7}), 7);
    // The first four bytes are read with the lowest first: 1 + 2 * 256 = 0x0201. The two nines lie
    // past them and are ignored.
    EXPECT_EQ(DecodeNumberValue({1, 2, 0, 0, 9, 9}), 0x0201);
    std::string text;
    // The text ends at the first NUL, so the c after it is dropped.
    EXPECT_TRUE(DecodeStringValue({'a', 'b', 0, 'c'}, text));
    EXPECT_EQ(text, "ab");
    // 261 bytes are refused outright, not cut to fit.
    EXPECT_FALSE(DecodeStringValue(std::vector<BYTE>(261, 'a'), text));
}

}  // namespace
}  // namespace mv::examples
