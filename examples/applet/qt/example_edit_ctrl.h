#pragma once
// A text field of the example programs (the editor's form, the browser's
// panes): plain text within a byte limit of code-page-932 text (line ends
// counted as CR LF), plain-text paste cut to the limit, the input method
// closed when the field is nearly full, and the field's own context menu
// (menu 138). The titles are single-line.

#include <QPlainTextEdit>
#include <functional>
#include <string>

#include "platform/win32/types.h"

class QMenu;

namespace mv::examples {

// Context menu 138.
inline constexpr UINT ID_EDIT_COPY_TEXT = 32820;
inline constexpr UINT ID_EDIT_CUT_TEXT = 32821;
inline constexpr UINT ID_EDIT_PASTE_TEXT = 32822;
inline constexpr UINT ID_EDIT_DELETE_TEXT = 32823;
inline constexpr UINT ID_EDIT_SELECT_ALL_TEXT = 32824;
inline constexpr UINT ID_EDIT_FONT = 32825;
// The view's font commands by kind.
inline constexpr UINT ID_FONT_JAPANESE = 32804;
inline constexpr UINT ID_FONT_ENGLISH = 32805;
inline constexpr UINT ID_FONT_MEMO = 32806;

// Opens and closes a widget's input method.
class InputMethodSwitch {
public:
    virtual ~InputMethodSwitch() = default;
    virtual void SetOpen(QWidget* widget, bool open) = 0;
};

// Qt's input-method flag on the widget.
class QtInputMethodSwitch final : public InputMethodSwitch {
public:
    void SetOpen(QWidget* widget, bool open) override;
};

class ExampleEditCtrl final : public QPlainTextEdit {
public:
    // Kinds: 0 Japanese text, 1 English text, 2 memo; -1 a title.
    ExampleEditCtrl(int kind, bool singleLine, QWidget* parent = nullptr);

    void SetTextLimit(long limit) { limit_ = limit; }
    long TextLimit() const { return limit_; }
    int Kind() const { return kind_; }
    bool SingleLine() const { return singleLine_; }
    // The window text's length in bytes.
    std::size_t Length() const;
    std::size_t SelectedLength() const;

    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    void SetInputMethodSwitch(InputMethodSwitch* ims) { inputMethod_ = ims; }
    // The parent's commands: the font commands of the menu, and 0 for the focus notice.
    void SetCommandSink(std::function<void(UINT)> sink) { commandSink_ = std::move(sink); }

    // The clipboard's plain text as code page 932, cut to the limit, as one
    // undo step.
    void PasteText();
    // With no selection, the character after the caret goes.
    void ClearSelection();
    bool CanCut() const { return !isReadOnly() && textCursor().hasSelection(); }
    bool CanCopy() const { return textCursor().hasSelection(); }
    bool HasText() const { return !document()->isEmpty(); }
    // Menu 138 with its items enabled by the rules; the caller owns it.
    QMenu* CreateContextMenu();
    // Where the menu opens: the point when it lies in the field, else the
    // caret clamped into the client area (both in the field's coordinates).
    QPoint MenuPoint(const QPoint& requested, bool fromKeyboard) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void Beep();
    void CloseInputMethodWhenFull();
    // Whether `text` may replace the selection within the limit.
    bool Fits(const QString& text) const;

    int kind_;
    bool singleLine_;
    long limit_ = 65535;
    std::function<void()> beep_;
    InputMethodSwitch* inputMethod_ = nullptr;
    std::function<void(UINT)> commandSink_;
    mutable std::size_t length_ = 0;
    mutable bool lengthKnown_ = false;
};

}  // namespace mv::examples
