/*
 * Keeps the search texts in an editable combo box, newest first, and reports Enter through a
 * callback.
 */
#include "examples/browser/view/history_combo_box.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace mv::examples {

CHistoryComboBox::CHistoryComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // Qt would otherwise insert the typed text itself at Enter; here AddToHistory sets order and
    // limit.
    setInsertPolicy(QComboBox::NoInsert);
}

void CHistoryComboBox::AddToHistory(DWORD maximum, const std::string& text) {
    if (text.empty()) return;
    const QString entry = QString::fromStdString(text);
    insertItem(0, entry);
    setCurrentIndex(0);
    // Starts behind the new entry. Removing an older copy restores the previous count, so the
    // limit is checked only when there was none.
    for (int i = 1; i < count(); ++i) {
        if (itemText(i).toStdString() == text) {
            removeItem(i);
            return;
        }
    }
    if (static_cast<DWORD>(count()) > maximum) removeItem(static_cast<int>(maximum));
}

void CHistoryComboBox::SetHistory(const std::vector<std::string>& history) {
    clear();
    for (const std::string& text : history) addItem(QString::fromStdString(text));
    setEditText(QString());
}

std::vector<std::string> CHistoryComboBox::GetHistory() const {
    std::vector<std::string> history;
    for (int i = 0; i < count(); ++i) history.push_back(itemText(i).toStdString());
    return history;
}

void CHistoryComboBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat();
    // The field handles the key first, then the callback runs; a held key is reported once.
    QComboBox::keyPressEvent(event);
    if (enter && onEnter_) onEnter_();
}

}  // namespace mv::examples
