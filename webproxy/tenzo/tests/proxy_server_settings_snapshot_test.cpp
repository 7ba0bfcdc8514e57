// The in-memory "Proxy Server Preferences": every change, however quick and
// whoever makes it, shows in the next read.

#include "webproxy/tenzo/proxy_server_settings_snapshot.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/registry.h"
#include "webproxy/tenzo/engine_through_locator.h"
#include "webproxy/tenzo/multi_request_dispatch.h"

namespace mv::webproxy {
namespace {

// Drives the settings readers with real registry changes and checks what the next read returns.
// Changes go in through the two preference files or straight through registry calls, and come back
// out through a ProxyServerSettingsSnapshot or through the free functions that a request uses. The
// tables are sequences: a row starts from what the rows before it left stored, so rows cannot be
// reordered or run alone. The last test adds RequestSettingsScope, which holds one thread's view
// of the settings still until the scope ends.
constexpr const char* kServerKey = kProxyServerPrefsKey;

TEST(ProxyServerSettingsSnapshotTest, EachChangeShowsInTheNextRead) {
    ProxyServerSettingsSnapshot snapshot;
    // With no port stored the snapshot answers 80. This needs a profile without an outer port,
    // because the test does not clear one first.
    EXPECT_EQ(80u, snapshot.Get().outerProxyPort);
    struct Case {
        const char* what;
        std::function<void()> change;
        DWORD port;
        std::string exclude;
    };
    // Both expected columns carry over from row to row. Deleting the port, for example, brings
    // back 80 but leaves "a.example" until the whole key goes.
    const Case cases[] = {
        {"port written", [] { HTTPProxyMainPrefFile().WriteInt(kOuterProxyPortValue, 3128); }, 3128, ""},
        {"written again at once", [] { HTTPProxyMainPrefFile().WriteInt(kOuterProxyPortValue, 3129); }, 3129, ""},
        {"another value", [] { HTTPProxyMainPrefFile().WriteString(kOuterProxyExcludeValue, "a.example"); }, 3129,
         "a.example"},
        {"value deleted",
         [] {
             // This row goes round the preference file and uses a key handle of its own, so the
             // snapshot must notice changes that its own writer did not make. A failed ASSERT
             // leaves just the lambda; the loop then goes on to the checks.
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
        // One copy serves both checks, so port and exclusion come from the same read.
        const MultiProxyServerSettings settings = snapshot.Get();
        EXPECT_EQ(c.port, settings.outerProxyPort) << c.what;
        EXPECT_EQ(c.exclude, settings.outerProxyExclude) << c.what;
    }
}

TEST(ProxyServerSettingsSnapshotTest, ManyQuickWritesAreEachSeen) {
    ProxyServerSettingsSnapshot snapshot;
    HTTPProxyMainPrefFile file;
    // The writes follow each other without a pause, so a snapshot that told changes apart by a
    // coarse clock would return an old port here. The ASSERT stops at the first port missed.
    for (int port = 1; port <= 200; ++port) {
        file.WriteInt(kOuterProxyPortValue, port);
        ASSERT_EQ(static_cast<DWORD>(port), snapshot.Get().outerProxyPort);
    }
}

// The settings each request reads, through the process's snapshots: a write,
// a rewrite, a deletion and the key's removal each show in the next request.
TEST(ProxyServerSettingsSnapshotTest, PerRequestReadersSeeEachChangeAtOnce) {
    struct Seen {
        bool proxyOff;
        bool exampleTranslated;
        std::string initialCommand;  // empty: untranslated
        std::string languagePair;
    };
    // Asks the four readers again on every call, outside any request scope, so nothing is carried
    // over from the row before.
    const auto seen = [] {
        std::string command;
        // The command has to be filled before the return expression uses it. Its text counts only
        // when the function returns true; otherwise the row compares with an empty string.
        const bool redirected = InitialTranslationCommand(command);
        return Seen{ProxyEnabledIsOff(), HostAllowedForTranslation("www.example.com"),
                    redirected ? command : std::string(), ReadCurrentLanguagePair()};
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool proxyOff;
        bool exampleTranslated;
        const char* initialCommand;  // empty: untranslated
        const char* languagePair;
    };
    // The rows build on each other across two preference files. Removing the server key resets the
    // enabling, exclusion and initial mode together, while a language pair stored as a number
    // reads as empty. The last row writes the pair after its parent keys are gone, so the write
    // has to make them again.
    const Case cases[] = {
        {"fresh profile", [] {}, true, true, "", ""},
        {"proxy enabled", [] { HTTPProxyMainPrefFile().WriteInt(kProxyEnabledValue, 1); }, false, true, "", ""},
        {"host excluded", [] { HTTPProxyMainPrefFile().WriteString(kProxyExcludeValue, "*.example.com"); }, false,
         false, "", ""},
        {"translated first",
         [] { HTTPProxyMainPrefFile().WriteInt(kInitialPageTranslationValue, static_cast<LONG>(kModeTranslated)); },
         false, false, "TranslatePage|", ""},
        {"interlinear at once",
         [] { HTTPProxyMainPrefFile().WriteInt(kInitialPageTranslationValue, static_cast<LONG>(kModeInterlinear)); },
         false, false, "TranslatePageInterlinear|", ""},
        {"pair written",
         [] { HTTPProxyTranslationPrefFile().WriteString(kCurrentLanguagePairValue, "English to Japanese"); }, false,
         false, "TranslatePageInterlinear|", "English to Japanese"},
        {"pair rewritten",
         [] { HTTPProxyTranslationPrefFile().WriteString(kCurrentLanguagePairValue, "Japanese to English"); }, false,
         false, "TranslatePageInterlinear|", "Japanese to English"},
        {"proxy switched off", [] { HTTPProxyMainPrefFile().WriteInt(kProxyEnabledValue, 0); }, true, false,
         "TranslatePageInterlinear|", "Japanese to English"},
        {"exclusion deleted", [] { HTTPProxyMainPrefFile().DeleteValue(kProxyExcludeValue); }, true, true,
         "TranslatePageInterlinear|", "Japanese to English"},
        {"pair deleted", [] { HTTPProxyTranslationPrefFile().DeleteValue(kCurrentLanguagePairValue); }, true, true,
         "TranslatePageInterlinear|", ""},
        {"pair of another type", [] { HTTPProxyTranslationPrefFile().WriteInt(kCurrentLanguagePairValue, 1); }, true,
         true, "TranslatePageInterlinear|", ""},
        {"server key removed", [] { RegDeleteTreeA(HKEY_CURRENT_USER, kServerKey); }, true, true, "", ""},
        {"server key made again", [] { HTTPProxyMainPrefFile().WriteInt(kProxyEnabledValue, 1); }, false, true,
         "", ""},
        {"whole profile removed",
         [] { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Merovance\\TenzoMulti\\Dod Ozuzidevov"); }, true, true,
         "", ""},
        {"pair after the removal",
         [] { HTTPProxyTranslationPrefFile().WriteString(kCurrentLanguagePairValue, "English to Japanese"); }, true,
         true, "", "English to Japanese"},
    };
    for (const Case& c : cases) {
        c.change();
        const Seen now = seen();
        EXPECT_EQ(c.proxyOff, now.proxyOff) << c.what;
        EXPECT_EQ(c.exampleTranslated, now.exampleTranslated) << c.what;
        EXPECT_EQ(c.initialCommand, now.initialCommand) << c.what;
        EXPECT_EQ(c.languagePair, now.languagePair) << c.what;
    }
}

// Within one request a key is asked once; a write made meanwhile shows in the
// next request, and other threads' requests are their own.
TEST(ProxyServerSettingsSnapshotTest, ARequestSeesOneStateAndTheNextSeesTheWrite) {
    ProxyServerSettingsSnapshot snapshot;
    HTTPProxyMainPrefFile file;
    // Gives the first round its old value: the loop starts at 1001 and expects port - 1, which is
    // 1000.
    file.WriteInt(kOuterProxyPortValue, 1000);
    for (DWORD port = 1001; port <= 1005; ++port) {
        // The scope lasts for one round. Ending it lets the next round see this round's write:
        // 1001 written in the first round is the port - 1 of the second.
        const RequestSettingsScope request;
        EXPECT_EQ(port - 1, snapshot.Get().outerProxyPort);
        file.WriteInt(kOuterProxyPortValue, static_cast<LONG>(port));
        EXPECT_EQ(port - 1, snapshot.Get().outerProxyPort) << "the same request";
        // Joined at once, so the references to the locals stay valid and the other thread reads
        // after the write and before the next one.
        std::thread([&] {
            const RequestSettingsScope other;
            EXPECT_EQ(port, snapshot.Get().outerProxyPort) << "another thread's request";
        }).join();
        {
            // Opened while the outer scope is still alive on the same thread: a nested request
            // takes the new port and does not inherit the older view.
            const RequestSettingsScope inner;
            EXPECT_EQ(port, snapshot.Get().outerProxyPort) << "a request begun now";
        }
    }
    // The loop's scopes are gone here, so two reads in a row may differ: 1005, then 1006 right
    // after the write.
    EXPECT_EQ(1005u, snapshot.Get().outerProxyPort) << "outside any request";
    file.WriteInt(kOuterProxyPortValue, 1006);
    EXPECT_EQ(1006u, snapshot.Get().outerProxyPort) << "outside any request";
}

}  // namespace
}  // namespace mv::webproxy
