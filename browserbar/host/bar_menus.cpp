/*
 * Turns the menu rows and the dialog template into the JSON that the page draws, and the page's
 * report into the states that gray items or leave them out. ViewStateOf reads the report, and
 * ContextMenu then decides row by row what to show; WordMenu and AlternativesDialog work from a
 * clicked word's alternatives instead. Nothing is kept between calls. A choice comes back as a
 * bare command number, so the numbers given out here must match the ranges by which they are later
 * decoded.
 */
#include "browserbar/host/bar_menus.h"

#include <cstdio>

namespace mv::browserbar::host {

namespace {

constexpr int kMenuContext = 207;
constexpr int kMenuWord = 209;
constexpr std::size_t kAlternativesInMenu = 10;
constexpr char kAllAlternativesText[] = "すべての候補(&L)...";

// Both flags are written even when false, so each command item carries the same four members.
Json::Value Item(int command, const std::string& text, bool grayed = false, bool checked = false) {
    Json::Value item(Json::objectValue);
    item["command"] = command;
    item["text"] = text;
    item["grayed"] = grayed;
    item["checked"] = checked;
    return item;
}

Json::Value Separator() {
    Json::Value item(Json::objectValue);
    item["separator"] = true;
    return item;
}

Json::Value Submenu(const std::string& text, Json::Value items) {
    Json::Value item(Json::objectValue);
    item["text"] = text;
    item["items"] = std::move(items);
    return item;
}

// The depth-1 rows of a menu, in resource order.
std::vector<const BarMenuRow*> RowsOf(int menu) {
    std::vector<const BarMenuRow*> rows;
    for (int i = 0; i < kBarMenuRowCount; ++i) {
        // Deeper rows are passed over; the size submenu is built from kTextSizes instead. The
        // pointers lead into the constant table and stay valid.
        if (kBarMenuRows[i].menu == menu && kBarMenuRows[i].depth == 1) rows.push_back(&kBarMenuRows[i]);
    }
    return rows;
}

// A missing member or one that is not a string equals neither text and so counts as unsupported.
CommandState StateOf(const Json::Value& value) {
    if (value == "enabled") return CommandState::Enabled;
    if (value == "disabled") return CommandState::Disabled;
    return CommandState::Unsupported;
}

// A separator only between two shown items.
Json::Value WithoutStraySeparators(const Json::Value& items) {
    // A separator is only remembered, and written when the next item arrives. Separator, A,
    // separator, separator, B, separator thus becomes A, separator, B: the first finds nothing
    // kept, the double one collapses, and the last has no item after it.
    Json::Value kept(Json::arrayValue);
    bool pending = false;
    for (const auto& item : items) {
        if (item.isMember("separator")) {
            pending = !kept.empty();
            continue;
        }
        if (pending) kept.append(Separator());
        pending = false;
        kept.append(item);
    }
    return kept;
}

Json::Value SizeSubmenu(long currentSize) {
    Json::Value items(Json::arrayValue);
    for (std::size_t i = 0; i < std::size(kTextSizes); ++i) {
        char text[16];
        std::snprintf(text, sizeof text, " %d ", kTextSizes[i]);
        // The command is 107 plus the index, so 12 points, at index 4, gets 111. A current size
        // that is not in the table leaves every entry unchecked.
        items.append(Item(kCommandFirstTextSize + static_cast<int>(i), text, false, kTextSizes[i] == currentSize));
    }
    return items;
}

}  // namespace

int TextSizeOfCommand(int command) {
    const int index = command - kCommandFirstTextSize;
    // Reverses the numbering of SizeSubmenu: 107 gives 8 and 122 gives 72. The commands 123 to 199
    // lie in the reserved range but have no size, so they give 0 too, which no table entry uses.
    if (command > kCommandLastTextSize || index < 0 || index >= static_cast<int>(std::size(kTextSizes))) return 0;
    return kTextSizes[index];
}

ViewState ViewStateOf(const Json::Value& report) {
    ViewState view;
    // A selection of blanks still counts; only an empty one, or a value that is not a string, does
    // not.
    view.hasSelection = report["selection"].isString() && !report["selection"].asString().empty();
    view.cut = StateOf(report["cut"]);
    view.copy = StateOf(report["copy"]);
    view.paste = StateOf(report["paste"]);
    view.print = StateOf(report["print"]);
    view.printPreview = StateOf(report["printPreview"]);
    const Json::Value& clipboard = report["clipboard"];
    view.clipboard = clipboard == "text"    ? ClipboardState::Text
                     : clipboard == "empty" ? ClipboardState::NoText
                                            : ClipboardState::Unreadable;
    return view;
}

Json::Value ContextMenu(const ViewState& view, long currentSize) {
    Json::Value items(Json::arrayValue);
    for (const BarMenuRow* row : RowsOf(kMenuContext)) {
        const std::string text = row->text;
        switch (row->command) {
        case 0: items.append(Separator()); break;
        case kCommandCut:
        case kCommandCopy:
        case kCommandPaste: {
            // These three are left out when unsupported and grayed when disabled.
            CommandState state = row->command == kCommandCut ? view.cut : row->command == kCommandCopy ? view.copy : view.paste;
            if (row->command == kCommandPaste) {
                // The clipboard is asked first.
                if (view.clipboard == ClipboardState::Unreadable) break;
                // An empty clipboard overrides the page's answer, so Paste appears grayed even
                // when the page reported it unsupported. An unreadable clipboard has already
                // removed the item above.
                if (view.clipboard == ClipboardState::NoText) state = CommandState::Disabled;
            }
            if (state == CommandState::Unsupported) break;
            items.append(Item(row->command, text, state != CommandState::Enabled));
            break;
        }
        // Unlike the editing commands, printing is never left out: unsupported and disabled both
        // gray it.
        case kCommandPrint: items.append(Item(row->command, text, view.print != CommandState::Enabled)); break;
        case kCommandPrintPreview:
            items.append(Item(row->command, text, view.printPreview != CommandState::Enabled));
            break;
        case kCommandTextSizeMenu: items.append(Submenu(text, SizeSubmenu(currentSize))); break;
        case kCommandLookUpSelection: items.append(Item(row->command, text, !view.hasSelection)); break;
        default: items.append(Item(row->command, text)); break;
        }
    }
    // Must come last, because the items left out above can strand the separators around them.
    return WithoutStraySeparators(items);
}

Json::Value WordMenu(const std::string& word, const std::vector<std::string>& alternatives) {
    Json::Value wordItems(Json::arrayValue);
    for (const BarMenuRow* row : RowsOf(kMenuWord)) wordItems.append(Item(row->command, row->text));
    Json::Value items(Json::arrayValue);
    // The word itself is the caption of the submenu, and the rows of menu 209 act on it.
    items.append(Submenu(word, std::move(wordItems)));
    if (!alternatives.empty()) items.append(Separator());
    for (std::size_t i = 0; i < alternatives.size() && i < kAlternativesInMenu; ++i) {
        // The position travels in the number: the third alternative gets 32774 + 2 = 32776. The
        // order here must therefore be the order of the list the choice is looked up in.
        items.append(Item(kCommandFirstAlternative + static_cast<int>(i), alternatives[i]));
    }
    // Exactly ten alternatives fit without this entry; from eleven on, the first ten are followed
    // by the command that opens the full list.
    if (alternatives.size() > kAlternativesInMenu) {
        items.append(Separator());
        items.append(Item(kCommandAllAlternatives, kAllAlternativesText));
    }
    return items;
}

Json::Value AlternativesDialog(const std::vector<std::string>& alternatives) {
    Json::Value dialog(Json::objectValue);
    dialog["title"] = kAlternativesDialog.title;
    dialog["width"] = kAlternativesDialog.width;
    dialog["height"] = kAlternativesDialog.height;
    dialog["font"] = kAlternativesDialog.font;
    dialog["points"] = kAlternativesDialog.points;
    Json::Value controls(Json::arrayValue);
    for (int i = 0; i < kAlternativesDialog.controlCount; ++i) {
        const BarDialogControl& control = kAlternativesDialog.controls[i];
        Json::Value entry(Json::objectValue);
        entry["id"] = control.id;
        entry["kind"] = control.kind;
        entry["x"] = control.x;
        entry["y"] = control.y;
        entry["width"] = control.width;
        entry["height"] = control.height;
        entry["text"] = control.text;
        controls.append(entry);
    }
    dialog["controls"] = controls;
    Json::Value entries(Json::arrayValue);
    // The entries keep the order of the word menu, so entry n and menu item n mean the same
    // alternative.
    for (const std::string& alternative : alternatives) entries.append(alternative);
    dialog["entries"] = entries;
    dialog["firstCommand"] = static_cast<int>(kCommandFirstAlternative);
    return dialog;
}

}  // namespace mv::browserbar::host
