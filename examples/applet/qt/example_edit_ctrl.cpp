/*
 * A plain text edit whose limit counts code page 932 bytes, with a line end as two, instead of
 * characters. Typed keys are tested before the base class sees them, while pasted text is cut down
 * to the room left; both beep when something does not fit. The byte length is cached and marked
 * stale by the document's change signal. Near the limit the input method is switched off. The font
 * command and the arrival of focus go to a sink if one is set.
 */
#include "examples/applet/qt/example_edit_ctrl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>

#include "examples/applet/applet_reporter.h"
#include "examples/applet/example_text.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

std::u16string SelectionText(QString text) {
    // Qt's paragraph separator in selections is a line end.
    text.replace(QChar(0x2029), QChar('\n'));
    return text.toStdU16String();
}

}  // namespace

void QtInputMethodSwitch::SetOpen(QWidget* widget, bool open) {
    widget->setAttribute(Qt::WA_InputMethodEnabled, open);
}

ExampleEditCtrl::ExampleEditCtrl(int kind, bool singleLine, QWidget* parent)
    : QPlainTextEdit(parent), kind_(kind), singleLine_(singleLine) {
    setTabChangesFocus(true);
    if (singleLine_) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    beep_ = [] { applet::CurrentAppletReporter().Beep(applet::MB_ICONWARNING); };
    // The byte length is counted again only after a change.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { lengthKnown_ = false; });
}

std::size_t ExampleEditCtrl::Length() const {
    if (!lengthKnown_) {
        length_ = FieldLength(toPlainText().toStdU16String());
        lengthKnown_ = true;
    }
    return length_;
}

std::size_t ExampleEditCtrl::SelectedLength() const { return FieldLength(SelectionText(textCursor().selectedText())); }

void ExampleEditCtrl::Beep() {
    if (beep_) beep_();
}

// One free byte cannot take a two-byte character, so input closes one byte early: with limit 100,
// at length 99. This function does not switch it on again.
void ExampleEditCtrl::CloseInputMethodWhenFull() {
    if (limit_ != 0 && inputMethod_ && Length() + 1 >= static_cast<std::size_t>(limit_)) {
        inputMethod_->SetOpen(this, false);
    }
}

// The selection is subtracted because typing replaces it. A line end counts as two bytes: with
// limit 100, length 99 and no selection, Enter gives 101 and is refused, while a one-byte letter
// gives 100 and fits. A character that code page 932 lacks is refused even without a limit.
bool ExampleEditCtrl::Fits(const QString& text) const {
    std::string bytes;
    if (!FieldBytes(text.toStdU16String(), bytes)) return false;
    if (limit_ == 0) return true;
    return Length() - SelectedLength() + bytes.size() <= static_cast<std::size_t>(limit_);
}

void ExampleEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        PasteText();
        CloseInputMethodWhenFull();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && singleLine_) {
        // A title takes no line break; at its cap Enter is refused like any
        // other key that would not fit.
        if (!Fits(QStringLiteral("\n"))) Beep();
        // An ignored event passes on to the parent widget, which can act on Enter.
        event->ignore();
        return;
    }
    const QString text = enter ? QStringLiteral("\n") : event->text();
    // Enter and printable text are tested against the limit; Backspace, arrow keys and shortcuts
    // still reach the editor in a full field.
    const bool typed = enter || (!text.isEmpty() && text.at(0).isPrint() &&
                                 !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    if (typed && !Fits(text)) {
        Beep();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    CloseInputMethodWhenFull();
}

void ExampleEditCtrl::keyReleaseEvent(QKeyEvent* event) {
    QPlainTextEdit::keyReleaseEvent(event);
    CloseInputMethodWhenFull();
}

void ExampleEditCtrl::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (commandSink_) commandSink_(0);
}

bool ExampleEditCtrl::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

// Qt calls this for dropped text as well as for pastes, so both meet the limit. The text goes to
// code page 932 and back, so a character the code page lacks arrives as "?".
void ExampleEditCtrl::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    std::string bytes = ClipboardText(source->text().toStdU16String(), singleLine_);
    QTextCursor cursor = textCursor();
    // characterCount includes the closing paragraph separator, which cannot be selected, hence the
    // − 1.
    const bool whole = cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1 &&
                       cursor.hasSelection();
    const long remaining = whole ? 0 : static_cast<long>(Length() - SelectedLength());
    bool cut = false;
    bytes.resize(PasteLength(bytes, limit_, remaining, cut));
    if (cut) Beep();
    QString text = QString::fromStdU16String(ToWide(bytes, CP_SJIS));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The edit block makes the removal of the selection and the insertion one undo step.
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void ExampleEditCtrl::PasteText() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data) insertFromMimeData(data);
}

void ExampleEditCtrl::ClearSelection() {
    QTextCursor cursor = textCursor();
    // Without a selection the next character goes, as with the Delete key; at the end of the text
    // nothing is selected and nothing changes.
    if (!cursor.hasSelection()) cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

// The enabled states are taken once, at creation, so contextMenuEvent builds a new menu for each
// opening. It also deletes the menu, which its parent would otherwise keep until the control goes.
QMenu* ExampleEditCtrl::CreateContextMenu() {
    auto* menu = new QMenu(this);
    struct Item {
        UINT id;
        const char* caption;
        bool enabled;
        std::function<void()> action;
    };
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    const Item items[] = {
        {ID_EDIT_CUT_TEXT, "切り取り(&T)\tCtrl+X", CanCut(), [this] { cut(); }},
        {ID_EDIT_COPY_TEXT, "コピー(&C)\tCtrl+C", CanCopy(), [this] { copy(); }},
        {ID_EDIT_PASTE_TEXT, "貼り付け(&P)\tCtrl+V", clipboard && clipboard->hasText(), [this] { PasteText(); }},
        {ID_EDIT_DELETE_TEXT, "削除(&D)\tDel", !isReadOnly(), [this] { ClearSelection(); }},
        {ID_EDIT_SELECT_ALL_TEXT, "すべて選択(&L)\tCtrl+A", HasText(), [this] { selectAll(); }},
    };
    for (const Item& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(item.caption), this, item.action);
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    menu->addSeparator();
    QAction* font = menu->addAction(QString::fromUtf8("フォントの変更(&F)..."), this, [this] {
        const UINT command = kind_ == 0 ? ID_FONT_JAPANESE : kind_ == 1 ? ID_FONT_ENGLISH : ID_FONT_MEMO;
        if (commandSink_) commandSink_(command);
    });
    font->setData(ID_EDIT_FONT);
    // The titles have no font of their own.
    font->setEnabled(kind_ >= 0);
    return menu;
}

// A keyboard request, or a point outside the control, puts the menu at the caret's lower left
// corner, clamped to the viewport because the caret can be scrolled out of sight.
QPoint ExampleEditCtrl::MenuPoint(const QPoint& requested, bool fromKeyboard) const {
    if (!fromKeyboard && rect().contains(requested)) return requested;
    const QRect caret = cursorRect();
    const QRect client = viewport()->rect();
    const QPoint inViewport(std::clamp(caret.left(), 0, client.right()), std::clamp(caret.bottom(), 0, client.bottom()));
    return viewport()->mapTo(this, inViewport);
}

void ExampleEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    const QPoint at = MenuPoint(event->pos(), event->reason() == QContextMenuEvent::Keyboard);
    menu->exec(mapToGlobal(at));
    delete menu;
}

}  // namespace mv::examples
