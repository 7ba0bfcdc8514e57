#pragma once
// The add-in manager window's tables, generated from resources/addinsetup/
// window_*.txt: menu 128, the command table, form 101, the pages' strings,
// the toolbar's buttons and the version dialog's rows.

namespace mv::addinsetup {

struct WindowMenuRow {
    int depth;    // 0 the bar's popups
    int command;  // -1 a submenu, 0 a separator
    const char* text;
};

// When a command is enabled and checked, from the document's state words.
enum class CommandRule {
    kAlways, kWebAnd3Is1, kWebHas2, kWebIs1, kWebHas1, kMailIs1, kMailHas2, kMailHas1, kPrefsSet, kPrefsHas1,
    kExtrasSet, kExtrasHas2, kSpeechSet, kBrowserFirst, kBrowserSecond, kAppToggle, kAppInstall, kTaroInstall,
    kAppRemove,
};

struct WindowCommandRow {
    int command;
    int application;  // the add-in page's row (0 to 6), -1 none
    bool locked;
    CommandRule rule;
    const char* prompt;
};

enum class FormControlKind { kTab, kGroup, kStatus, kButton, kCheck, kRadio, kLabel, kList };

struct WindowFormRow {
    int id;
    FormControlKind kind;
    int x, y, width, height;  // dialog units
    const char* text;
};

struct WindowStringRow {
    int id;
    const char* text;
};

// A row of the add-in version dialog: the installation data's file value and its label.
struct WindowVersionLabel {
    const char* fileValue;
    const char* label;
};

extern const WindowMenuRow kWindowMenuRows[];
extern const int kWindowMenuRowCount;
extern const WindowCommandRow kWindowCommandRows[];
extern const int kWindowCommandRowCount;
extern const WindowFormRow kWindowFormRows[];
extern const int kWindowFormRowCount;
extern const WindowStringRow kWindowStringRows[];
extern const int kWindowStringRowCount;
extern const int kWindowToolbarCommands[];  // 0 a separator
extern const int kWindowToolbarCommandCount;
extern const WindowVersionLabel kWindowVersionLabels[];
extern const int kWindowVersionLabelCount;

// The row of a command; null when the table has none.
const WindowCommandRow* FindCommandRow(int command);
// A string of the window's table; "" when missing.
const char* WindowString(int id);

}  // namespace mv::addinsetup
