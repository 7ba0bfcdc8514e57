/*
 * Reads the primary selection and treats its first character as the pointer position. Platforms
 * without such a selection, and an empty one, give no result.
 */
#include "touch/sender/selection_pointer_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mv::touch::sender {

std::optional<PointedText> SelectionPointerText::Read() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection()) return std::nullopt;
    const QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty()) return std::nullopt;
    return PointedTextAt(text.toStdU16String(), 0);
}

}  // namespace mv::touch::sender
