#pragma once
// The bar's menus and its dialog of all alternatives, as the page shows
// them: the context menu (menu 207 holding only the items whose state can be
// decided, its text-size item as the size submenu), the word menu (the word
// with menu 209 under it, then the alternatives) and dialog 210. The page
// draws them at the point and answers with the chosen command's number.
//
// A menu travels as an array of items: {"command": n, "text": …, "grayed":
// bool, "checked": bool}, {"separator": true}, or {"text": …, "items": […]}
// for a submenu. Texts are UTF-8.

#include <string>
#include <vector>

#include <json/value.h>

namespace mv::browserbar::host {

// One line of a transcribed menu: command -1 opens a submenu, 0 is a separator.
struct BarMenuRow {
    int menu;
    int depth;
    int command;
    const char* text;
};
extern const BarMenuRow kBarMenuRows[];
extern const int kBarMenuRowCount;

struct BarDialogControl {
    int id;
    const char* kind;  // "list", "default" (the default button) or "button"
    int x, y, width, height;  // dialog units
    const char* text;
};
struct BarDialogTemplate {
    int id;
    const char* title;
    int width, height;
    const char* font;
    int points;
    const BarDialogControl* controls;
    int controlCount;
};
extern const BarDialogTemplate kAlternativesDialog;

enum BarCommand {
    kCommandTextSizeMenu = 106,
    kCommandFirstTextSize = 107,
    kCommandLastTextSize = 199,
    kCommandCopy = 32768,
    kCommandPaste = 32769,
    kCommandCut = 32770,
    kCommandPrint = 32771,
    kCommandPrintPreview = 32772,
    kCommandWordMenu = 32773,
    kCommandFirstAlternative = 32774,
    kCommandLastAlternative = 32870,
    kCommandRegisterWord = 32871,
    kCommandAllAlternatives = 32872,
    kCommandLookUpWord = 32874,
    kCommandLookUpSelection = 32875,
};

// The sizes of the size submenu, in points, in menu order.
inline constexpr int kTextSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The size a command 107 to 199 chooses; 0 for none.
int TextSizeOfCommand(int command);

// What the page's command queries and the clipboard said with the right click.
enum class CommandState { Unsupported, Disabled, Enabled };
enum class ClipboardState { Unreadable, NoText, Text };
struct ViewState {
    bool hasSelection = false;
    CommandState cut = CommandState::Unsupported;
    CommandState copy = CommandState::Unsupported;
    CommandState paste = CommandState::Unsupported;
    CommandState print = CommandState::Unsupported;
    CommandState printPreview = CommandState::Unsupported;
    ClipboardState clipboard = ClipboardState::Unreadable;
};

// The page's report: "enabled", "disabled", anything else unsupported;
// the clipboard "text", "empty", anything else unreadable.
ViewState ViewStateOf(const Json::Value& report);

// Menu 207 for the view's state, the current text size checked.
Json::Value ContextMenu(const ViewState& view, long currentSize);
// The word's menu: the word with menu 209 under it, then the first ten
// alternatives, then "すべての候補(&L)..." when there are more than ten.
Json::Value WordMenu(const std::string& word, const std::vector<std::string>& alternatives);
// Dialog 210 listing every alternative; the page answers a choice of entry
// n with command kCommandFirstAlternative + n.
Json::Value AlternativesDialog(const std::vector<std::string>& alternatives);

}  // namespace mv::browserbar::host
