/*
 * Checks the decisions the proxy takes for a request before and after fetching: which command and
 * language pair a host text carries, which hosts and content types are translated, and what the
 * preferences say. The first tests run tables of texts through the parsing and matching functions,
 * with no listener or network. The later ones write values through the preference file classes and
 * read them back with the functions that requests use. Those values live in the registry under the
 * current user, so the tests that expect defaults need keys without values left from elsewhere.
 */
#include <gtest/gtest.h>

#include <functional>

#include "webproxy/fetch/host_list.h"
#include "webproxy/prefs/proxy_pref_files.h"
#include "webproxy/proxy/http_connection.h"

namespace mv::webproxy {
namespace {

// Each host text goes through both parsers, which look at its first segment, or the second after a
// leading "f|". A command counts only with a bar behind it, so "TranslatePage" alone gives 0, and
// a text that begins with a pair gives command 0 even if a command follows. The known pair is
// found in either case; another name just has its underscore turned into a space, as in "Japanese
// toEnglish". The number follows the first dash of that segment: "-2" gives 2, "--3" gives -3 and
// "-x" gives 0.
TEST(DispatchTest, HostTextsToCommandPairAndNumber) {
    struct Case {
        const char* host;
        int code;
        bool hasPair;
        const char* name;
        int number;
    } cases[] = {
        {"TranslatePage|srv", kCommandTranslatePage, false, "English to Japanese", 0},
        {"translatepage|srv", kCommandTranslatePage, false, "English to Japanese", 0},
        {"TranslatePageInterlinear|srv", kCommandTranslatePageInterlinear, false, "English to Japanese", 0},
        {"TranslatePageHAndA|srv", kCommandTranslatePageHAndA, false, "English to Japanese", 0},
        {"UnTranslated|srv", kCommandUnTranslated, false, "English to Japanese", 0},
        {"ShowOptionsDlg|TranslatePage|srv", kCommandShowOptionsDlg, false, "English to Japanese", 0},
        {"f|TranslatePage|srv", kCommandTranslatePage, false, "English to Japanese", 0},
        {"F|UnTranslated|srv", kCommandUnTranslated, false, "English to Japanese", 0},
        {"English_toJapanese-2|TranslatePageInterlinear|srv", 0, true, "English to Japanese", 2},
        {"english_tojapanese|x", 0, true, "English to Japanese", 0},
        {"Japanese_toEnglish|UnTranslated|srv", 0, true, "Japanese toEnglish", 0},
        {"English_toJapanese|TranslatePage|my-host", 0, true, "English to Japanese", 0},
        {"English_toJapanese-x|srv", 0, true, "English to Japanese", 0},
        {"English_toJapanese--3|srv", 0, true, "English to Japanese", -3},
        {"prxy|kTranslatePage.gif", 0, true, "prxy", 0},
        {"f|prxy|a", 0, true, "prxy", 0},
        {"www.example.com", 0, false, "English to Japanese", 0},
        {"", 0, false, "English to Japanese", 0},
        {"TranslatePage", 0, false, "English to Japanese", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, CommandCodeOf(c.host)) << c.host;
        // The starting values "old" and 99 appear in no row, so a parser that left its outputs
        // alone when it found no pair would fail. Callers can rely on the default name and 0 in
        // that case.
        std::string name = "old";
        int number = 99;
        EXPECT_EQ(c.hasPair, ParseEnginePairPrefix(c.host, name, number)) << c.host;
        EXPECT_EQ(c.name, name) << c.host;
        EXPECT_EQ(c.number, number) << c.host;
    }
}

TEST(DispatchTest, InitialDisplayPrefixes) {
    std::string prefix;
    EXPECT_TRUE(InitialPageTranslationPrefix('J', prefix));
    EXPECT_EQ("English_toJapanese|TranslatePage|", prefix);
    EXPECT_TRUE(InitialPageTranslationPrefix('B', prefix));
    EXPECT_EQ("English_toJapanese|TranslatePageInterlinear|", prefix);
    // The codes are compared exactly, so a lower-case 'j' gives no prefix. 'E', the value read
    // when nothing is set, gives none either, and the page is shown as it came.
    for (DWORD other : {DWORD{'E'}, DWORD{'H'}, DWORD{0}, DWORD{'j'}}) EXPECT_FALSE(InitialPageTranslationPrefix(other, prefix));
}

// Entries are separated by blanks, tabs, line ends, commas or semicolons, and empty ones are
// skipped, so a list of separators matches nothing. Case is ignored. An entry with "*" must cover
// the whole host, which is why "*.a.com" refuses "a.com", and "*" may stand for no characters, as
// "ab*" for "ab" shows. The row with many stars against a long run of "a" has no match and would
// keep a matcher that tries each split again busy for long.
TEST(DispatchTest, HostMatchesList) {
    struct Case {
        const char* list;
        const char* host;
        bool matches;
    } cases[] = {
        {"www.a.com", "WWW.A.COM", true},
        {"  ; ,\t\r\nwww.a.com\n", "www.a.com", true},
        {"*.a.com", "x.y.a.com", true},
        {"*.a.com", "a.com", false},
        {"*", "anything", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"www.a.com", "www.a.com.evil", false},
        {"", "x", false},
        {"a;b,c d", "c", true},
        {"**a", "ba", true},
        {"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // An entry without "*" matches the hosts that end with it.
        {"example.com", "WWW.example.com", true},
        {"example.com", "badexample.com", true},
        {"example.com", "example.com.evil", false},
        {"*.example.com", "example.com", false},
        {"ab*", "ab", true},
        {"a*c", "ab", false},
        {"*b", "bab", true},
        {" ;,", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.matches, HostMatchesList(c.list, c.host)) << c.list << " / " << c.host;
}

// The type is compared with case and may carry parameters: "text/html; charset=Shift_JIS" passes,
// "TEXT/HTML" does not. The host is compared without case, so the entry "Excluded.COM" stops
// "excluded.com", and an excluded host is refused even with a type that would pass.
TEST(DispatchTest, TranslatableTypesAndExcludedHosts) {
    BrowserPrefFile().WriteString("ProxyExcludeDomains", "Excluded.COM *.skip.org");
    struct Case {
        const char* host;
        const char* type;
        bool translatable;
    } cases[] = {
        {"www.a.com", "text/html", true},
        {"www.a.com", "text/plain", true},
        {"www.a.com", "text/html; charset=Shift_JIS", true},
        {"www.a.com", "TEXT/HTML", false},
        {"www.a.com", "image/gif", false},
        {"www.a.com", "", false},
        {"excluded.com", "text/html", false},
        {"deep.skip.org", "text/plain", false},
    };
    for (const Case& c : cases) {
        HTTPMessage request, head;
        // The request carries a TranslatePage command before the host, so the refusals in the
        // table come from the type or the host and not from a missing command.
        request.ParseHead("GET http://TranslatePage|" + std::string(c.host) + "/ HTTP/1.0\r\n\r\n");
        head.ParseHead("HTTP/1.0 200 OK\r\nContent-Type: " + std::string(c.type) + "\r\n\r\n");
        EXPECT_EQ(c.translatable, IsTranslatable(request, head)) << c.host << " " << c.type;
    }
}

TEST(ProxyPrefFilesTest, FilesCreateTheirKeysAndReadDefaults) {
    EXPECT_FALSE(ReadNetscape6UseProxy());
    // Constructing the object is enough to create its key: the open below succeeds although no
    // value has been written.
    Netscape6PrefFile netscape;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER,
                                           "Software\\Merovance\\PiloWebProxy\\V5\\Browser Preferences\\Netscape6", 0,
                                           KEY_READ, &key));
    RegCloseKey(key);
    ServerPrefFile server;
    // The port is written as a string where a number is expected. The reader does not convert
    // "3128" but falls back to 8080, the same as for a missing value.
    server.WriteString("OuterProxyPort", "3128");
    ServerSettings settings = ServerSettings::Read();
    EXPECT_EQ(8080u, settings.outerProxyPort);
    EXPECT_EQ(8080u, settings.proxyBasedTranslationPort);
    EXPECT_FALSE(settings.goThroughOuterProxy);
    EXPECT_EQ(DWORD{'E'}, ReadInitialPageTranslation());
    server.WriteInt("GoThroughOuterProxy", 1);
    // ReadRoute brings an existing settings object up to date, so the switch written after Read
    // shows without building a new one.
    settings.ReadRoute();
    EXPECT_TRUE(settings.goThroughOuterProxy);
    EXPECT_EQ(8080u, settings.outerProxyPort);
}

// The settings each request reads come from in-memory copies of their keys;
// a write, a rewrite, a deletion and the key's removal each show in the next
// request.
TEST(ProxyPrefFilesTest, PerRequestReadersSeeEachChangeAtOnce) {
    constexpr const char* kRoot = "Software\\Merovance\\PiloWebProxy\\V5";
    // One row holds a change and the values that the readers must give right after it.
    struct Case {
        const char* what;
        std::function<void()> change;
        DWORD initial;
        const char* excluded;
        bool netscapeProxy;
        bool outer;
        DWORD outerPort;
    };
    // The rows build on each other and must stay in this order, each expecting what the earlier
    // ones left. Port 3128 holds from "outer port" until the value is deleted and 8080 returns.
    // Removing the "Browser Preferences" tree clears the exclusions along with the Netscape
    // switch, because both lie below it. The last row writes to a key that was removed just
    // before: a reader still tied to the old key would go on giving 'E' instead of 'J'.
    const Case cases[] = {
        {"fresh profile", [] {}, 'E', "", false, false, 8080},
        {"translated first", [] { ServerPrefFile().WriteInt("InitialPageTranslation", 'J'); }, 'J', "", false, false,
         8080},
        {"interlinear at once", [] { ServerPrefFile().WriteInt("InitialPageTranslation", 'B'); }, 'B', "", false,
         false, 8080},
        {"outer proxy on", [] { ServerPrefFile().WriteInt("GoThroughOuterProxy", 1); }, 'B', "", false, true, 8080},
        {"outer port", [] { ServerPrefFile().WriteInt("OuterProxyPort", 3128); }, 'B', "", false, true, 3128},
        {"exclusions", [] { BrowserPrefFile().WriteString("ProxyExcludeDomains", "a.example"); }, 'B', "a.example",
         false, true, 3128},
        {"exclusions rewritten", [] { BrowserPrefFile().WriteString("ProxyExcludeDomains", "b.example"); }, 'B',
         "b.example", false, true, 3128},
        {"netscape proxy", [] { Netscape6PrefFile().WriteInt("UseProxy", 1); }, 'B', "b.example", true, true, 3128},
        {"outer port deleted", [] { ServerPrefFile().DeleteValue("OuterProxyPort"); }, 'B', "b.example", true, true,
         8080},
        {"netscape key removed",
         [] { RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Browser Preferences").c_str()); }, 'B',
         "", false, true, 8080},
        {"server key removed",
         [] { RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(kRoot) + "\\Server Preferences").c_str()); }, 'E',
         "", false, false, 8080},
        {"server key made again", [] { ServerPrefFile().WriteInt("InitialPageTranslation", 'J'); }, 'J', "", false,
         false, 8080},
    };
    // All the readers run after each change, not just the one concerned, so a change that disturbs
    // another setting is caught in its own row.
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(c.initial, ReadInitialPageTranslation()) << c.what;
        EXPECT_EQ(c.excluded, ReadProxyExcludeDomains()) << c.what;
        EXPECT_EQ(c.netscapeProxy, ReadNetscape6UseProxy()) << c.what;
        // A new object for each row keeps values read for the row before from hiding a failed
        // read.
        ServerSettings route;
        route.ReadRoute();
        EXPECT_EQ(c.outer, route.goThroughOuterProxy) << c.what;
        EXPECT_EQ(c.outerPort, route.outerProxyPort) << c.what;
    }
}

}  // namespace
}  // namespace mv::webproxy
