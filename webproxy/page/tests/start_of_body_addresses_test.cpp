/*
 * Pins down how an address is escaped and how the EnableDHTML registry value is turned into a yes
 * or no. The escaping test is a plain table. The registry test is one sequence on a shared value,
 * so its steps depend on their order, and it has to start with the value absent.
 */
#include "webproxy/page/start_of_body_addresses.h"

#include <gtest/gtest.h>

#include "clientbase/appbase/shared_pref_files.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::page {
namespace {

TEST(EscapeURLTest, EscapesAfterTheScheme) {
    const struct {
        std::u16string address;
        std::u16string escaped;
    } cases[] = {
        {u"h:81", u"h|81"},
        {u"%41 a.b/c_d", u"%41 a.b/c_d"},
        {u"\u00e9", u"\u00e9"},
        {u"-#\t", u"%2D%23%09"},
        {u"http://TranslatePageHAndA|h.test:81/d/p.html?q=1", u"http://TranslatePageHAndA%7Ch.test|81/d/p.html%3Fq%3D1"},
        {u"HTTP://h:1", u"HTTP://h|1"},
        {u"file:c:\\x", u"file:c|/x"},
        {u"x\"<>\r\n", u"x%22%3C%3E%0D%0A"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::ToNarrow(EscapeURL(c.address), CP_UTF8), mv::ToNarrow(c.escaped, CP_UTF8));
    }
}

DWORD ReadEnableDHTML() {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Merovance\\PiloWebProxy\\V4", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Starts at neither 0 nor 1, so a failed read cannot pass for a stored setting.
    DWORD value = 7;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"EnableDHTML", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    return value;
}

void WriteEnableDHTML(const void* data, DWORD size, DWORD type) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Merovance\\PiloWebProxy\\V4", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"EnableDHTML", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(IsDHTMLEnabledTest, MissingValueIsWrittenAsOff) {
    EXPECT_FALSE(IsDHTMLEnabled());
    EXPECT_EQ(ReadEnableDHTML(), 0u);
    const DWORD on = 1;
    WriteEnableDHTML(&on, sizeof on, REG_DWORD);
    EXPECT_TRUE(IsDHTMLEnabled());
    const DWORD two = 2;
    WriteEnableDHTML(&two, sizeof two, REG_DWORD);
    EXPECT_FALSE(IsDHTMLEnabled());
    // Eight bytes do not fit a DWORD, so this reads as off although the first byte is 1, and the
    // value is replaced by a DWORD 0, which the last line reads back.
    const char wide[8] = {1};
    WriteEnableDHTML(wide, sizeof wide, REG_BINARY);
    EXPECT_FALSE(IsDHTMLEnabled());
    EXPECT_EQ(ReadEnableDHTML(), 0u);
}

}  // namespace
}  // namespace mv::page
