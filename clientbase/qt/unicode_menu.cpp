/*
 * Builds menu items that carry a command number and a greyed or ticked state. Both append
 * functions meet in AddItem. A UnicodeMenu receives the UTF-16 text unchanged and puts its own
 * font on the item, while another menu gets text that has first been through the system code page.
 */
#include "clientbase/qt/unicode_menu.h"

#include <QAction>

#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/fonts.h"
#include "clientbase/qt/window_utilities.h"
#include "clientbase/ui/code_page_names.h"
#include "platform/win32/codepage.h"

namespace mv::client {

namespace {

QAction* AddItem(QMenu* menu, unsigned flags, int commandId, const QString& text) {
    QAction* action = menu->addAction(text);
    SetCommandId(action, commandId);
    // The flags are separate bits, so 0x0009 gives an item that is both greyed and ticked.
    action->setEnabled(!(flags & kMenuItemGrayed));
    if (flags & kMenuItemChecked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

}  // namespace

UnicodeMenu::UnicodeMenu(std::string language, QWidget* parent)
    : QMenu(parent), language_(language.empty() ? MenuLanguageName(CurrentUILanguage()) : std::move(language)) {
    // MenuFont reads language_, which is already set here; the parameter may have been moved from
    // by now.
    setFont(MenuFont());
}

QFont UnicodeMenu::MenuFont() const { return QFontFromLogFont(GetSharedFontForLanguage(language_, true)); }

QAction* UnicodeMenu::AppendItem(unsigned flags, int commandId, const std::u16string& text) {
    QAction* action = AddItem(this, flags, commandId, QString::fromStdU16String(text));
    action->setFont(font());
    return action;
}

QAction* AppendUnicodeMenuItem(QMenu* menu, unsigned flags, int commandId, const std::u16string& text) {
    if (auto* unicode = qobject_cast<UnicodeMenu*>(menu)) return unicode->AppendItem(flags, commandId, text);
    return AddItem(menu, flags, commandId, QString::fromStdString(ToNarrow(text, CP_ACP)));
}

}  // namespace mv::client
