#pragma once
// The touch window's result view: a read-only rich-text pane with the
// word-wrap setting, the pane font, copy with the window's own clipboard
// marker, clear, the context menu and the formatting of a dictionary entry.

#include <QBrush>
#include <QPalette>
#include <QTextEdit>

#include <string>

#include "examples/applet/qt/font_settings.h"

namespace mv::touch {

class CMainFrame;

// The clipboard marker other programs of the suite recognise the window's copies by.
inline constexpr char kOwnClipboardFormat[] = "PiloTouch_MySelf";

// A range of the view's text in bytes of code page 932.
struct ByteRange {
    int start = 0;
    int end = 0;
};

class CTQPopupTrans2View final : public QTextEdit {
public:
    CTQPopupTrans2View(CMainFrame& frame, const std::string& profileKey);
    ~CTQPopupTrans2View() override;

    void ApplyFormatting();
    bool HasSelection() const { return textCursor().hasSelection(); }
    // Hidden, the selection stays (and copies) but is not drawn: the text
    // keeps its own colours until it is shown again.
    void HideSelection(bool hide);
    bool SelectionHidden() const { return selectionHidden_; }
    bool HasText() const { return !document()->isEmpty(); }
    bool IsBusy() const;
    bool CanCopy() const { return !IsBusy() && HasSelection(); }
    bool CanClear() const { return !IsBusy() && HasText(); }
    void ShowContextMenu(const QPoint& screenPoint);

    void ScrollToTop();
    void OnCopy();
    void OnClear();
    void OnFont();
    void OnWordWrap();
    bool WordWrap() const { return wordWrap_ != 0; }

    // The default format with the given colour (none: the pane's own colour).
    QTextCharFormat InsertionFormat(const QColor* colour) const;
    const applet::CharFormat& DefaultFormat() const { return defaultFormat_; }
    // What a drag of the selection carries.
    QMimeData* MimeDataOfSelection() const { return createMimeDataFromSelection(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The copy keys go to the frame's Copy command, so they add the marker and
    // stay off while the frame works.
    void keyPressEvent(QKeyEvent* event) override;
    // Whatever else carries the selection out (a drag) is marked as well.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void ApplyWordWrap();

    CMainFrame& frame_;
    std::string profileKey_;
    applet::FontSettings fontSettings_;
    applet::CharFormat defaultFormat_;
    DWORD wordWrap_ = 1;
    DWORD productType_ = 0;
    bool selectionHidden_ = false;
    QBrush shownHighlight_[QPalette::NColorGroups], shownHighlightedText_[QPalette::NColorGroups];
};

// The character positions of a byte range of a text of code page 932.
int ByteOffsetToCharIndex(const std::string& text, int byteOffset);

}  // namespace mv::touch
