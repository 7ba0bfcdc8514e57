// The multilingual proxy's dispatch decisions on a registry of the test's own.

#include "webproxy/tenzo/multi_request_dispatch.h"

#include <gtest/gtest.h>

#include "webproxy/tenzo/tenzo_proxy_pref_files.h"

namespace mv::webproxy {
namespace {

TEST(MultiRequestDispatchTest, CommandWordsAfterAnOptionalFrameMarker) {
    struct Case {
        const char* host;
        int code;
    };
    // One leading "f|" is skipped, a second one is not, and the words count by exact case. A
    // selector in front hides the command: "English_to_Japanese|TranslatePage|h" gives 0 until the
    // selector is removed.
    for (const Case& c : {Case{"TranslatePage|h", 4001}, Case{"f|TranslatePage|h", 4001},
                          Case{"TranslatePageInterlinear|h", 4009}, Case{"TranslatePageHAndA|h", 4004},
                          Case{"UnTranslated|h", 4006}, Case{"ShowOptionsDlg|h", 5002},
                          Case{"English_to_Japanese|h", 0}, Case{"English_to_Japanese|TranslatePage|h", 0},
                          Case{"translatepage|h", 0}, Case{"h", 0}, Case{"f|f|TranslatePage|h", 0}})
        EXPECT_EQ(c.code, CommandCodeFromHost(c.host)) << c.host;
}

TEST(MultiRequestDispatchTest, EngineSelectorAndItsRemoval) {
    // The stored pair differs from the one in the selectors, so each row shows which source the
    // configuration came from.
    HTTPProxyTranslationPrefFile().WriteString(kCurrentLanguagePairValue, "English to Spanish");
    struct Case {
        const char* host;
        bool selected;
        const char* configuration;
        const char* rest;
    };
    // Underscores of the selector become blanks in the pair. Removing it keeps a leading "f|", and
    // command words, "prxy" and "mvcmd" are not taken for selectors.
    const Case cases[] = {
        {"English_to_Japanese|TranslatePage|h", true, "English to Japanese", "TranslatePage|h"},
        {"English_to_Japanese|h", true, "English to Japanese", "h"},
        {"f|English_to_Japanese|TranslatePage|h", true, "English to Japanese", "f|TranslatePage|h"},
        {"f|TranslatePage|h", false, "English to Spanish", "f|TranslatePage|h"},
        {"TranslatePage|h", false, "English to Spanish", "TranslatePage|h"},
        {"prxy|kOptions.gif", false, "English to Spanish", "prxy|kOptions.gif"},
        {"mvcmd|h", false, "English to Spanish", "mvcmd|h"},
        {"www.example.com", false, "English to Spanish", "www.example.com"},
    };
    for (const Case& c : cases) {
        // A sentinel with two uses: ParseEngineSelector must replace it in every row, while
        // EngineSelectorOf must leave its own copy alone when there is no selector.
        std::string configuration = "untouched";
        EXPECT_EQ(c.selected, ParseEngineSelector(c.host, configuration)) << c.host;
        std::string pair = "untouched";
        EXPECT_EQ(c.selected, EngineSelectorOf(c.host, pair)) << c.host;
        if (!c.selected) {
            EXPECT_EQ("untouched", pair) << c.host;
        }
        EXPECT_EQ(c.configuration, configuration) << c.host;
        const std::string rest = HostWithoutEngineSelector(c.host);
        EXPECT_EQ(c.rest, rest) << c.host;
    }
    // Shows the order a caller needs: first remove the selector, which leaves "f|TranslatePage|h",
    // then look up the command, which gives 4001.
    EXPECT_EQ(4001, CommandCodeFromHost(HostWithoutEngineSelector("f|English_to_Japanese|TranslatePage|h")));
}

TEST(MultiRequestDispatchTest, OnlyPlainHtmlAndTextTypesOfAllowedHostsTranslate) {
    struct Case {
        const char* type;
        bool translatable;
    };
    // In "text/html ; charset=x" the part before the ";" is "text/html " with a trailing blank, so
    // the exact comparison fails.
    for (const Case& c : {Case{"text/html", true}, Case{"text/html; charset=x", true}, Case{"text/html;charset=x", true},
                          Case{"text/plain", true}, Case{"TEXT/HTML", false}, Case{"text/html ; charset=x", false},
                          Case{"application/xhtml+xml", false}, Case{"", false}})
        EXPECT_EQ(c.translatable, IsTranslatableContentType(c.type)) << c.type;

    HTTPProxyMainPrefFile().WriteString(kProxyExcludeValue, "intranet.example; *.internal");
    EXPECT_FALSE(HostAllowedForTranslation("www.intranet.example"));
    EXPECT_FALSE(HostAllowedForTranslation("wiki.internal"));
    EXPECT_TRUE(HostAllowedForTranslation("www.example.com"));

    HTTPMessage request;
    // The command word in front of the host must not hide it from the exclude list, because
    // ShouldTranslate compares the target host.
    request.ParseHead("GET http://TranslatePage|www.intranet.example/ HTTP/1.0\r\n\r\n");
    HTTPMessage response;
    response.ParseHead("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
    EXPECT_FALSE(ShouldTranslate(request, response)) << "an excluded host under a command";
    HTTPMessage other;
    other.ParseHead("GET http://TranslatePage|www.example.com/ HTTP/1.0\r\n\r\n");
    // The response is the same as before, so the different result comes from the host alone.
    EXPECT_TRUE(ShouldTranslate(other, response));
    // Removed again so that the exclude list does not reach tests that run later on the same
    // registry.
    HTTPProxyMainPrefFile().DeleteValue(kProxyExcludeValue);
}

TEST(MultiRequestDispatchTest, InitialCommandByTheStoredModeAndTheLastOne) {
    struct Case {
        DWORD initial;
        DWORD last;
        const char* command;  // null: untranslated
    };
    // The last mode counts only when the initial mode is 0x4C415354: in the first row 0x4A was
    // used last, yet the page stays untranslated.
    const Case cases[] = {
        {0x45, 0x4A, nullptr},
        {0x4A, 0x45, "TranslatePage|"},
        {0x42, 0x45, "TranslatePageInterlinear|"},
        {0x486E41, 0x45, "TranslatePageHAndA|"},
        {0x48, 0x45, nullptr},  // the add-in line's code means nothing here
        {0x4C415354, 0x45, nullptr},
        {0x4C415354, 0x4A, "TranslatePage|"},
        {0x4C415354, 0x42, "TranslatePageInterlinear|"},
        {0x4C415354, 0x486E41, "TranslatePageHAndA|"},
    };
    for (const Case& c : cases) {
        std::string command;
        EXPECT_EQ(c.command != nullptr, InitialTranslationCommandFor(c.initial, c.last, command)) << c.initial;
        if (c.command) {
            EXPECT_EQ(c.command, command) << c.initial;
        }
    }

    // The mode is shared by the whole process, so this holds only while no earlier test has set
    // it.
    EXPECT_EQ(0x45u, LastPageMode()) << "the mode at start";
    // The cast keeps the value, as 0x4C415354 fits into a positive LONG.
    HTTPProxyMainPrefFile().WriteInt(kInitialPageTranslationValue, static_cast<LONG>(kModeLastUsed));
    std::string command;
    // The stored mode points to the last one, which is still untranslated.
    EXPECT_FALSE(InitialTranslationCommand(command));
    SetLastPageMode(kModeInterlinear);
    EXPECT_TRUE(InitialTranslationCommand(command));
    EXPECT_EQ("TranslatePageInterlinear|", command);
    SetLastPageMode(kModeUntranslated);
    // The string still holds the command from the call before; only the return value says that
    // none applies.
    EXPECT_FALSE(InitialTranslationCommand(command));
    HTTPProxyMainPrefFile().DeleteValue(kInitialPageTranslationValue);
    // Deleting the value must reach the snapshot as well, after which the default
    // kModeUntranslated applies whatever the last mode is.
    EXPECT_FALSE(InitialTranslationCommand(command)) << "missing: untranslated";
}

}  // namespace
}  // namespace mv::webproxy
