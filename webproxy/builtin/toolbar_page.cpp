/*
 * Writes the toolbar page into one string from top to bottom and keeps no state between calls. The
 * request prefix is first cut down to the current command, which is then compared with each row of
 * the button table: a match gives a plain disabled image, any other row a link that hands its
 * address to the page's script function. Addresses go through the escaping helpers after they are
 * put together, so the command, host and path are escaped as one text.
 */
#include "webproxy/builtin/toolbar_page.h"

#include <array>

#include "webproxy/builtin/url_text.h"
#include "webproxy/http/narrow_text.h"

namespace mv::webproxy {
namespace {

constexpr const char* kProduct = "Merovance Dod Ozuzidevov";
// Images are asked for behind an engine-pair segment: "prxy|" alone would be
// read as an engine pair itself.
constexpr const char* kImagePrefix = "English_toJapanese|prxy|";

// The command keeps its closing "|" because the page's URL is appended directly to it. The two
// label texts go into alt attributes unescaped, so they must not contain quotes or markup.
struct Button {
    const char* command;
    const char* enabledImage;
    const char* disabledImage;
    const char* english;
    const char* spanish;
};

// The row order is the order of the buttons on the page.
constexpr std::array<Button, 4> kButtons = {{
    {"UnTranslated|", "kShowOriginal.gif", "kShowOriginalDisabled.gif", "Show Untranslated",
     "Mostrar sin traducci\xC3\xB3n"},
    {"TranslatePage|", "kTranslatePage.gif", "kTranslatePageDisabled.gif", "Translate Page",
     "Traducir P\xC3\xA1gina"},
    {"TranslatePageInterlinear|", "kTranslateEandJPage.gif", "kTranslateEandJPageDisabled.gif",
     "Translate Interlinear", "Traducir Interlineal"},
    {"TranslatePageHAndA|", "kTranslateHNA.gif", "kTranslateHNADisabled.gif", "Translate Headers and Anchors",
     "Traducir Cabeceras y Anclajes"},
}};

// An empty command stands for the untranslated view. Otherwise the whole command must match,
// ignoring ASCII case, so "TranslatePage|" does not disable "TranslatePageInterlinear|".
bool Disabled(const Button& button, const std::string& current) {
    const std::string command = LowerAscii(button.command);
    if (command == "untranslated|" && current.empty()) return true;
    return LowerAscii(current) == command;
}

}  // namespace

std::string BuildToolbarPage(bool isNetscape6, std::string_view url, std::string_view prefix, int language,
                             const ToolbarAddresses& addresses) {
    const bool spanish = language != 0 && language != 1;
    // "mvcmd|TranslatePage|" becomes "TranslatePage|", and "mvcmd|" becomes empty. A prefix that
    // starts differently is compared as it is.
    const std::string current(prefix.substr(0, 6) == "mvcmd|" ? prefix.substr(6) : prefix);
    const std::string base = addresses.proxyBase;
    const std::string image = base + kImagePrefix;
    std::string page;
    // Only a size hint to save reallocations; a longer page still grows as needed.
    page.reserve(2048 + 4 * (url.size() + prefix.size()));
    auto line = [&page](std::string_view text) {
        page += text;
        page += '\n';
    };
    line("<HTML>");
    line("<HEAD>");
    line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">");
    line(std::string("<TITLE> ") + kProduct + " </TITLE>");
    line("</HEAD>");
    line("");
    line("<BODY>");
    line("<SCRIPT LANGUAGE=\"JavaScript\">");
    line("<!-- hide script from old browsers");
    line("");
    line("function OpenURLInOpenerWindow(newURL) {");
    // The Netscape form opens another window, the other one navigates the window that opened the
    // toolbar.
    line(isNetscape6 ? "window.open(newURL)" : "\ttop.opener.location.href = newURL;");
    line("}");
    line("");
    line("// end hiding of script -->");
    line("</SCRIPT>");
    line("<NOSCRIPT>");
    line(std::string(kProduct) + " requires JavaScript to support these commands.");
    line("Please make sure you are using a browser that supports JavaScript and that");
    line("JavaScript is enabled.");
    line("</NOSCRIPT>");
    line("");
    line("<A name=\"top\">");
    for (const Button& button : kButtons) {
        const std::string alt = spanish ? button.spanish : button.english;
        if (Disabled(button, current)) {
            page += "<IMG src=\"" + EscapeAddressForAttribute(image + button.disabledImage) + "\" alt=\"" + alt +
                    "\">";
            continue;
        }
        // The address sits in a single-quoted script string inside a double-quoted attribute, so a
        // raw quote of either kind would end it early; the escaping encodes both.
        line("<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('" +
             EscapeAddressForScriptInAttribute(base + button.command + std::string(url)) + "')\"><IMG src=\"" +
             EscapeAddressForAttribute(image + button.enabledImage) + "\" alt=\"" + alt + "\"></A>");
    }
    // This link takes the full prefix, "mvcmd|" included, so the options request carries the
    // current display mode. It is a plain href and loads in the toolbar's own window.
    line("<A href=\"" +
         EscapeAddressForAttribute(base + "ShowOptionsDlg|" + addresses.optionsToken + "|English_toJapanese|" +
                                   std::string(prefix) + std::string(url)) +
         "\"><IMG src=\"" + EscapeAddressForAttribute(image + "kOptions.gif") + "\" alt=\"" +
         (spanish ? "Opciones" : "Options") + "\"></A>");
    line("<A href=\"#top\" onClick=\"OpenURLInOpenerWindow('" +
         EscapeAddressForScriptInAttribute(base + "UnTranslated|" + addresses.makerHost) +
         "')\"><IMG align=\"top\" src=\"" + EscapeAddressForAttribute(image + "kMerovance.gif") + "\" alt=\"" +
         EscapeAddressForAttribute(addresses.makerHost) + "\"></A>");
    line("</BODY>");
    line("</HTML>");
    return page;
}

}  // namespace mv::webproxy
