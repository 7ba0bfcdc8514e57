/*
 * Checks BuildToolbarPage by calling it directly with one fixed set of addresses, so no proxy
 * runs. One test compares a whole page byte for byte, which pins line ends, order and spacing. The
 * others search the returned string for fragments: which image is disabled for a given prefix, the
 * Spanish texts, the window-opening script and the escaping of a URL with quotes in it.
 */
#include "webproxy/builtin/toolbar_page.h"

#include <gtest/gtest.h>

namespace mv::webproxy {
namespace {

// The base ends in a slash because the builder appends commands and image names straight to it.
// The maker host is expected twice in the emblem, as link target and as alt text, and the token
// once, in the Options link.
const ToolbarAddresses kAddresses{"http://127.0.0.1:8080/", "www.maker.example", "ktoken"};

// The page for "mvcmd|TranslatePage|" in English, line by line.
const char* const kTranslatePageToolbar =
    "<HTML>\n"
    "<HEAD>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
    "<TITLE> Merovance Dod Ozuzidevov </TITLE>\n"
    "</HEAD>\n"
    "\n"
    "<BODY>\n"
    "<SCRIPT LANGUAGE=\"JavaScript\">\n"
    "<!-- hide script from old browsers\n"
    "\n"
    "function OpenURLInOpenerWindow(newURL) {\n"
    "\ttop.opener.location.href = newURL;\n"
    "}\n"
    "\n"
    "// end hiding of script -->\n"
    "</SCRIPT>\n"
    "<NOSCRIPT>\n"
    "Merovance Dod Ozuzidevov requires JavaScript to support these commands.\n"
    "Please make sure you are using a browser that supports JavaScript and that\n"
    "JavaScript is enabled.\n"
    "</NOSCRIPT>\n"
    "\n"
    "<A name=\"top\">\n"
    "<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('http://127.0.0.1:8080/UnTranslated|example.com/a.html')\">"
    "<IMG src=\"http://127.0.0.1:8080/English_toJapanese|prxy|kShowOriginal.gif\" alt=\"Show Untranslated\"></A>\n"
    "<IMG src=\"http://127.0.0.1:8080/English_toJapanese|prxy|kTranslatePageDisabled.gif\" alt=\"Translate Page\">"
    "<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('http://127.0.0.1:8080/TranslatePageInterlinear|example.com/a.html')\">"
    "<IMG src=\"http://127.0.0.1:8080/English_toJapanese|prxy|kTranslateEandJPage.gif\" alt=\"Translate Interlinear\"></A>\n"
    "<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('http://127.0.0.1:8080/TranslatePageHAndA|example.com/a.html')\">"
    "<IMG src=\"http://127.0.0.1:8080/English_toJapanese|prxy|kTranslateHNA.gif\" alt=\"Translate Headers and Anchors\"></A>\n"
    "<A href=\"http://127.0.0.1:8080/ShowOptionsDlg|ktoken|English_toJapanese|mvcmd|TranslatePage|example.com/a.html\">"
    "<IMG src=\"http://127.0.0.1:8080/English_toJapanese|prxy|kOptions.gif\" alt=\"Options\"></A>\n"
    "<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('http://127.0.0.1:8080/UnTranslated|www.maker.example')\">"
    "<IMG align=\"top\" src=\"http://127.0.0.1:8080/English_toJapanese|prxy|kMerovance.gif\" alt=\"www.maker.example\"></A>\n"
    "</BODY>\n"
    "</HTML>\n";

// The disabled button is a bare image without a link or line feed, so in the expected text the
// next button's link follows on the same line.
TEST(ToolbarPageTest, TheCurrentDisplaysButtonIsTheDisabledImage) {
    EXPECT_EQ(kTranslatePageToolbar,
              BuildToolbarPage(false, "example.com/a.html", "mvcmd|TranslatePage|", 0, kAddresses));
    // Japanese pages get the English texts.
    EXPECT_EQ(kTranslatePageToolbar,
              BuildToolbarPage(false, "example.com/a.html", "mvcmd|TranslatePage|", 1, kAddresses));
}

// "TranslatePage" is also the start of two longer commands, so exactly one disabled image shows
// that whole commands are compared. The upper-case and lower-case rows show that letter case is
// ignored, and the first row that a bare "mvcmd|" counts as untranslated.
TEST(ToolbarPageTest, WhichButtonsAreDisabled) {
    struct Case {
        const char* prefix;
        const char* disabled;  // the one disabled image
    } cases[] = {
        {"mvcmd|", "kShowOriginalDisabled.gif"},
        {"mvcmd|UnTranslated|", "kShowOriginalDisabled.gif"},
        {"mvcmd|TRANSLATEPAGEINTERLINEAR|", "kTranslateEandJPageDisabled.gif"},
        {"mvcmd|translatepage|", "kTranslatePageDisabled.gif"},
        {"mvcmd|TranslatePageHAndA|", "kTranslateHNADisabled.gif"},
    };
    for (const Case& c : cases) {
        const std::string page = BuildToolbarPage(false, "h/p", c.prefix, 0, kAddresses);
        int disabled = 0;
        // The search resumes one character after the start of the last hit, so it moves on and
        // ends at npos.
        for (std::size_t at = page.find("Disabled.gif"); at != std::string::npos; at = page.find("Disabled.gif", at + 1)) {
            ++disabled;
        }
        // Both checks are needed: the count alone would accept the wrong button, the name alone a
        // second disabled one.
        EXPECT_EQ(1, disabled) << c.prefix;
        EXPECT_NE(std::string::npos, page.find(c.disabled)) << c.prefix;
    }
}

TEST(ToolbarPageTest, SpanishTextsNetscapeWindowsAndEscapedAddresses) {
    const std::string spanish = BuildToolbarPage(true, "h/p", "mvcmd|", 2, kAddresses);
    // The accented letters are UTF-8 byte pairs; the "n" and "g" after them are no hexadecimal
    // digits, so the escapes end where they should. The line feeds around window.open demand that
    // it stands alone on its line, without a tab.
    for (const char* text : {"alt=\"Mostrar sin traducci\xC3\xB3n\"", "alt=\"Traducir P\xC3\xA1gina\"",
                             "alt=\"Traducir Interlineal\"", "alt=\"Traducir Cabeceras y Anclajes\"",
                             "alt=\"Opciones\"", "<TITLE> Merovance Dod Ozuzidevov </TITLE>", "\nwindow.open(newURL)\n"}) {
        EXPECT_NE(std::string::npos, spanish.find(text)) << text;
    }
    const std::string hostile = BuildToolbarPage(false, "h/a'b<c\"d", "mvcmd|", 0, kAddresses);
    EXPECT_EQ(std::string::npos, hostile.find("a'b")) << hostile;
    EXPECT_EQ(std::string::npos, hostile.find("<c")) << hostile;
    // The quote, angle bracket and double quote become %27, %3C and %22, and the closing ')"
    // directly after "d" shows that the script string ends only there.
    EXPECT_NE(std::string::npos, hostile.find("TranslatePage|h/a%27b%3Cc%22d')")) << hostile;
}

}  // namespace
}  // namespace mv::webproxy
