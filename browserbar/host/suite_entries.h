#pragma once
// What the extension shows of the bar's suite entries: the button group of
// its toolbar pop-up and the context-menu entries, read from the registry
// where /RegServer wrote them (the registry may hold other settings there).
//
//   {"kind":"entries",
//    "group":{"caption":…,"showText":bool,"buttons":[{"progId":…,"caption":…,"icon":n,"splitter":bool}…]},
//    "menus":[{"bar":"horizontal"|"vertical","page":n,"text":…,"order":n,"contexts":[…]}…]}
//
// Buttons come in their "Order". The menu entries are those the add-in
// manager wrote under the browser's MenuExt key (named as there, in their
// order, "page" the number their script ends in: 205 and 206 the bars, 166
// the add-in manager's settings); until it has written that key, the bar
// component's own entries in their "Order", with the contexts their "Option"
// names (63 when absent).

#include <string>
#include <vector>

#include <json/value.h>

namespace mv::browserbar::host {

// Chromium's menu contexts for an "Option" bit set: 0x01 the page, 0x02
// images, 0x04 editable fields, 0x08 tables (the page), 0x10 a selection,
// 0x20 links.
std::vector<std::string> MenuContexts(unsigned option);

Json::Value SuiteEntries();

}  // namespace mv::browserbar::host
