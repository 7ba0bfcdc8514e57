#pragma once
// Dialog templates: each dialog of the framework and of the programs exists
// once per user-interface language, named "<number>+<language>*10000" (alert
// 304 in Japanese is "304+1*10000"). The templates are generated from text
// sources (generate_dialog_templates.py) and looked up by name.

#include <cstddef>
#include <string>

namespace mv::client {

enum class DialogControlKind { kIcon, kText, kCheckBox, kEdit, kComboBox, kGroupBox, kButton, kHotKey, kListBox };

// System icons by their numbers.
inline constexpr int kIconHand = 32513;
inline constexpr int kIconExclamation = 32515;
inline constexpr int kIconAsterisk = 32516;
// Style of a text: centred.
inline constexpr int kTextCentred = 1;

struct DialogControlTemplate {
    int id;  // -1: a control without a number
    DialogControlKind kind;
    const char* text;  // UTF-8
    int style;         // the icon's number (a system icon's or the program's), or kTextCentred
};

struct DialogTemplate {
    const char* name;
    int number;
    int language;
    const char* caption;  // null: no caption
    const DialogControlTemplate* controls;
    int controlCount;
};

struct DialogTemplateTable {
    const DialogTemplate* templates;
    std::size_t count;
};

// Makes a program's generated table known for as long as the object lives
// (the generated sources hold one as a static object).
class DialogTemplateRegistration {
public:
    explicit DialogTemplateRegistration(DialogTemplateTable table);
    ~DialogTemplateRegistration();
    DialogTemplateRegistration(const DialogTemplateRegistration&) = delete;
    DialogTemplateRegistration& operator=(const DialogTemplateRegistration&) = delete;

private:
    DialogTemplateTable table_;
};

// "%d+%d*%d" with the number, the language and 10000.
std::string DialogTemplateName(int number, int language);

// The template of that name: the program's tables first, then the
// framework's; null when there is none.
const DialogTemplate* FindDialogTemplate(const std::string& name);

// The framework's own templates (alerts 300 to 311).
const DialogTemplateTable& FrameworkDialogTemplates();

}  // namespace mv::client
