// Registry readers over a real (per-test) registry.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/registry_interface.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry.h"

namespace mv {
namespace {

// The caller owns the returned handle and must close it. EXPECT is used because ASSERT works only
// in functions that return void.
HKEY CreateKey(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

// Type and size are given separately, so a test can store data that does not agree with its type.
// A failed ASSERT leaves only this helper, not its caller.
void SetRaw(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

// Opens the key fresh for every read and counts how often it is given back.
class CountingRegistry : public RegistryInterface {
public:
    // Keeps the pointer, not a copy, so the path must outlive the object; the tests pass literals
    // and a constant.
    explicit CountingRegistry(const char* path) : path_(path) {}
    HKEY OpenKey() override {
        HKEY key = nullptr;
        // A failed open is not counted, so opened and closed must be equal after any number of
        // reads.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path_, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
        ++opened;
        return key;
    }
    void CloseKey(HKEY key) override {
        ++closed;
        RegCloseKey(key);
    }
    int opened = 0;
    int closed = 0;

private:
    const char* path_;
};

class RegistryInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY key = CreateKey(kPath);
        // The size counts the closing NUL here: four letters and one.
        SetRaw(key, "Plain", REG_SZ, "text", 5);
        // Five letters and no NUL: the reader must not rely on finding one in the stored data.
        SetRaw(key, "NoNul", REG_SZ, "whole", 5);
        // Six letters, a NUL, five letters and the closing NUL make 13 bytes.
        SetRaw(key, "Embedded", REG_SZ, "before\0after", 13);
        SetRaw(key, "Empty", REG_SZ, "", 0);
        SetRaw(key, "Expand", REG_EXPAND_SZ, "%HOME%", 7);
        DWORD number = 0x12345678;
        SetRaw(key, "Number", REG_DWORD, &number, 4);
        ULONGLONG wide = 1;
        // Typed as a four-byte number but stored with eight bytes, so a reader that checks the
        // type alone would accept it.
        SetRaw(key, "WideNumber", REG_DWORD, &wide, 8);
        RegCloseKey(key);
    }
    static constexpr const char* kPath = "Software\\Merovance\\ReaderTest";
};

TEST_F(RegistryInterfaceTest, ReadsStringsOfTypeRegSzOnly) {
    struct Case {
        const char* name;
        bool read;
        std::string text;
    };
    // A successful read replaces "kept", even with an empty text, while a failed one leaves it.
    // The text ends at the first NUL, and REG_EXPAND_SZ is refused rather than returned
    // unexpanded.
    const Case cases[] = {
        {"Plain", true, "text"},         {"NoNul", true, "whole"},  {"Embedded", true, "before"},
        {"Empty", true, ""},             {"Expand", false, "kept"}, {"Number", false, "kept"},
        {"Missing", false, "kept"},
    };
    CountingRegistry registry(kPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "kept";
        EXPECT_EQ(registry.ReadString(c.name, text), c.read);
        EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(registry.closed, registry.opened);
    // One open for each of the seven names, the missing value included: the key opens even when
    // the value is not there.
    EXPECT_EQ(registry.opened, 7);

    std::u16string wide = u"kept";
    EXPECT_TRUE(registry.ReadWideString("Plain", wide));
    EXPECT_EQ(wide, u"text");
    EXPECT_FALSE(registry.ReadWideString("Number", wide));
    // Still the text of the read before, since the failed one did not touch it.
    EXPECT_EQ(wide, u"text");
}

TEST_F(RegistryInterfaceTest, ReadsDWordsThatFitInFourBytes) {
    CountingRegistry registry(kPath);
    DWORD value = 7;
    EXPECT_TRUE(registry.ReadDWord("Number", value));
    EXPECT_EQ(value, 0x12345678u);
    // Three different reasons to fail: a wrong type, too many bytes and no such value.
    for (const char* name : {"Plain", "WideNumber", "Missing"}) {
        SCOPED_TRACE(name);
        value = 7;
        EXPECT_FALSE(registry.ReadDWord(name, value));
        EXPECT_EQ(value, 7u);
    }
    EXPECT_EQ(registry.closed, registry.opened);
}

TEST_F(RegistryInterfaceTest, AKeyThatDoesNotOpenFailsEveryReaderWithoutClosing) {
    CountingRegistry registry("Software\\Merovance\\Absent");
    std::string text = "kept";
    DWORD value = 7;
    EXPECT_FALSE(registry.ReadString("Plain", text));
    EXPECT_FALSE(registry.ReadDWord("Number", value));
    EXPECT_EQ(text, "kept");
    // There is no handle to give back, so a reader must not pass the null one to CloseKey.
    EXPECT_EQ(registry.closed, 0);
}

TEST_F(RegistryInterfaceTest, OnKeyReadsItsKeyUntilDestroyed) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    {
        // The object takes over the handle, so the test does not close it itself.
        RegistryInterfaceOnKey registry(key);
        std::string text;
        EXPECT_TRUE(registry.ReadString("Plain", text));
        // A second read on the same object shows that the key stays open between reads.
        EXPECT_TRUE(registry.ReadString("NoNul", text));
        EXPECT_EQ(text, "whole");
    }
    DWORD type = 0;
    // The old handle is used once more on purpose: the query can fail only because the handle is
    // no longer valid, as the value is still stored.
    EXPECT_NE(RegQueryValueExA(key, "Plain", nullptr, &type, nullptr, nullptr), ERROR_SUCCESS)
        << "the destructor closed the key";
}

}  // namespace
}  // namespace mv
