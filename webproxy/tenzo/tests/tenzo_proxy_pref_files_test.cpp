// The multilingual proxy's preference files on a registry of the test's own.

#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

#include <gtest/gtest.h>

#include "platform/win32/registry.h"

namespace mv::webproxy {
namespace {

// Checks how the proxy's settings are read from the current user's registry: what an empty profile
// yields, which stored values switch the proxy on, and that stored values come back unchanged. The
// tests write through HTTPProxyMainPrefFile and read back through MultiProxyServerSettings::Read
// and ProxyEnabledIsOff. They share one registry tree, so the defaults test deletes that tree
// before it looks at anything.
constexpr const char* kServerKey = "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov\\Proxy Server Preferences";

// Opens the key for reading and never creates it, so asking does not change the answer. Every open
// error counts as absent.
bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

TEST(TenzoProxyPrefFilesTest, AFreshProfileGetsTheKeyAndTheDefaults) {
    // The result is ignored because the key may not be there yet; the assertion after it is what
    // proves the clean start.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov");
    ASSERT_FALSE(KeyExists(kServerKey));
    const MultiProxyServerSettings settings = MultiProxyServerSettings::Read();
    EXPECT_TRUE(KeyExists(kServerKey));
    EXPECT_FALSE(settings.proxyEnabled);
    EXPECT_EQ("", settings.proxyExclude);
    EXPECT_EQ(0x45u, settings.initialPageTranslation);
    EXPECT_TRUE(settings.taskBarIcon);
    EXPECT_EQ("", settings.outerProxyName);
    EXPECT_EQ(80u, settings.outerProxyPort);
    EXPECT_EQ(8080u, settings.proxyBasedTranslationPort);
    EXPECT_EQ(0u, settings.goThroughOuterProxy);
    EXPECT_EQ("", settings.outerProxyExclude);
    EXPECT_TRUE(ProxyEnabledIsOff());
    HTTPProxyTranslationPrefFile engineSettings;
    EXPECT_TRUE(KeyExists("Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov\\Translation Engine Preferences"));
}

TEST(TenzoProxyPrefFilesTest, ProxyEnabledCountsOnlyAsANonZeroNumber) {
    struct Case {
        const char* what;
        bool asText;
        LONG number;
        bool off;
    };
    // Every case overwrites the same value, so the order leaves nothing behind. The text "1" must
    // count as off although it looks like a one, while the number 2 counts as on.
    for (const Case& c : {Case{"text \"1\"", true, 0, true}, Case{"0", false, 0, true}, Case{"1", false, 1, false},
                          Case{"2", false, 2, false}}) {
        HTTPProxyMainPrefFile file;
        if (c.asText) {
            file.WriteString(kProxyEnabledValue, "1");
        } else {
            file.WriteInt(kProxyEnabledValue, c.number);
        }
        EXPECT_EQ(c.off, ProxyEnabledIsOff()) << c.what;
        EXPECT_EQ(!c.off, MultiProxyServerSettings::Read().proxyEnabled) << c.what;
    }
}

TEST(TenzoProxyPrefFilesTest, StoredValuesAreRead) {
    HTTPProxyMainPrefFile file;
    file.WriteString(kProxyExcludeValue, "intranet.example");
    // 0x4C415354 lies below 0x80000000, so it survives the trip through the signed LONG and
    // compares equal as unsigned below.
    file.WriteInt(kInitialPageTranslationValue, static_cast<LONG>(kModeLastUsed));
    file.WriteInt(kTaskBarIconValue, 0);
    file.WriteString(kOuterProxyNameValue, "gateway");
    file.WriteInt(kOuterProxyPortValue, 3128);
    file.WriteInt(kTranslationPortValue, 9090);
    file.WriteInt(kGoThroughOuterProxyValue, 1);
    file.WriteString(kOuterProxyExcludeValue, "local.example");
    const MultiProxyServerSettings settings = MultiProxyServerSettings::Read();
    EXPECT_EQ("intranet.example", settings.proxyExclude);
    EXPECT_EQ(0x4C415354u, settings.initialPageTranslation);
    EXPECT_FALSE(settings.taskBarIcon);
    EXPECT_EQ("gateway", settings.outerProxyName);
    EXPECT_EQ(3128u, settings.outerProxyPort);
    EXPECT_EQ(9090u, settings.proxyBasedTranslationPort);
    EXPECT_EQ(1u, settings.goThroughOuterProxy);
    EXPECT_EQ("local.example", settings.outerProxyExclude);
}

}  // namespace
}  // namespace mv::webproxy
