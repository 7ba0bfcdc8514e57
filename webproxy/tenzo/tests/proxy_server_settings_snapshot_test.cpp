// The in-memory "Proxy Server Preferences": every change, however quick and
// whoever makes it, shows in the next read.

#include "webproxy/tenzo/proxy_server_settings_snapshot.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/win32/registry.h"

namespace mv::webproxy {
namespace {

constexpr const char* kServerKey = "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov\\Proxy Server Preferences";

TEST(ProxyServerSettingsSnapshotTest, EachChangeShowsInTheNextRead) {
    ProxyServerSettingsSnapshot snapshot;
    EXPECT_EQ(80u, snapshot.Get().outerProxyPort);
    struct Case {
        const char* what;
        std::function<void()> change;
        DWORD port;
        std::string exclude;
    };
    const Case cases[] = {
        {"port written", [] { HTTPProxyMainPrefFile().WriteInt(kOuterProxyPortValue, 3128); }, 3128, ""},
        {"written again at once", [] { HTTPProxyMainPrefFile().WriteInt(kOuterProxyPortValue, 3129); }, 3129, ""},
        {"another value", [] { HTTPProxyMainPrefFile().WriteString(kOuterProxyExcludeValue, "a.example"); }, 3129,
         "a.example"},
        {"value deleted",
         [] {
             HKEY key = nullptr;
             ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kServerKey, 0, KEY_ALL_ACCESS, &key));
             RegDeleteValueA(key, kOuterProxyPortValue);
             RegCloseKey(key);
         },
         80, "a.example"},
        {"key deleted", [] { RegDeleteTreeA(HKEY_CURRENT_USER, kServerKey); }, 80, ""},
        {"key made again", [] { HTTPProxyMainPrefFile().WriteInt(kOuterProxyPortValue, 8000); }, 8000, ""},
    };
    for (const Case& c : cases) {
        c.change();
        const MultiProxyServerSettings settings = snapshot.Get();
        EXPECT_EQ(c.port, settings.outerProxyPort) << c.what;
        EXPECT_EQ(c.exclude, settings.outerProxyExclude) << c.what;
    }
}

TEST(ProxyServerSettingsSnapshotTest, ManyQuickWritesAreEachSeen) {
    ProxyServerSettingsSnapshot snapshot;
    HTTPProxyMainPrefFile file;
    for (int port = 1; port <= 200; ++port) {
        file.WriteInt(kOuterProxyPortValue, port);
        ASSERT_EQ(static_cast<DWORD>(port), snapshot.Get().outerProxyPort);
    }
}

}  // namespace
}  // namespace mv::webproxy
