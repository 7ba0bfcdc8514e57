#pragma once
// Menus whose items show text of any language in the font the common
// preferences give for the menu's language (Japanese words on an English
// desktop, accented words on a Japanese one).

#include <string>

#include <QMenu>

namespace mv::client {

// Item flags.
inline constexpr unsigned kMenuItemGrayed = 0x0001;
inline constexpr unsigned kMenuItemChecked = 0x0008;

class UnicodeMenu : public QMenu {
    Q_OBJECT

public:
    // An empty language name stands for the user-interface language's.
    explicit UnicodeMenu(std::string language, QWidget* parent = nullptr);

    const std::string& Language() const { return language_; }
    // Appends an item with the command number and the text.
    QAction* AppendItem(unsigned flags, int commandId, const std::u16string& text);
    // The items' font: the stored font of the language, else its default.
    QFont MenuFont() const;

private:
    std::string language_;
};

// AppendItem for a UnicodeMenu; any other menu gets the text through the
// system's narrow code page.
QAction* AppendUnicodeMenuItem(QMenu* menu, unsigned flags, int commandId, const std::u16string& text);

}  // namespace mv::client
