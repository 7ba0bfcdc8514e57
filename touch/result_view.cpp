/*
 * Displays text in a read-only pane and styles a dictionary entry by byte ranges that the frame
 * supplies. Construction loads the wrap choice and the font, and destruction stores them, so
 * changes in between live in memory. Menu choices and the copy keys go to the frame as commands
 * instead of acting on the pane directly. The frame's busy flag is raised while the menu or the
 * font dialog is open and is put back afterwards. The frame is held by reference, so it must stay
 * alive while the view is in use.
 */
#include "touch/result_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "examples/applet/registry_helpers.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "touch/main_frame.h"

namespace mv::touch {
namespace {

constexpr char kViewSection[] = "CTQPopupTrans2View";

std::string ViewKey(const std::string& profileKey) { return profileKey + "\\" + kViewSection; }

// Lead bytes of code page 932. The gap from 0xA0 to 0xDF holds the half-width katakana, which take
// a single byte.
bool IsLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

}  // namespace

// Walks whole characters until the byte offset is reached. For the bytes 82 A0 41, offset 2 gives
// 1 and offset 3 gives 2; offset 1, inside the pair, also gives 1 because the pair is stepped over
// whole. An offset past the end gives the character count, and a lead byte at the very end counts
// as one character.
int ByteOffsetToCharIndex(const std::string& text, int byteOffset) {
    int characters = 0;
    for (std::size_t i = 0; i < text.size() && static_cast<int>(i) < byteOffset; ++characters)
        i += IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    return characters;
}

CTQPopupTrans2View::CTQPopupTrans2View(CMainFrame& frame, const std::string& profileKey)
    : frame_(frame), profileKey_(profileKey), fontSettings_(profileKey) {
    setObjectName("CTQPopupTrans2View");
    // With product type 1 the view always wraps; otherwise the stored choice holds.
    productType_ = applet::ReadProductType();
    if (productType_ != 1) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, ViewKey(profileKey_).c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD value = 0, size = sizeof value, type = 0;
            // A missing value or one of another type leaves the default, which is to wrap.
            if (RegQueryValueExA(key, "WordWrap", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD)
                wordWrap_ = value;
            RegCloseKey(key);
        }
    }
    ApplyWordWrap();
    setAcceptDrops(false);
    setReadOnly(true);
    fontSettings_.GetCharFormat(defaultFormat_, "Font");
    // The document is still empty here, so this sets the default font and returns before it asks
    // the frame for entry ranges. It has to follow the loading of defaultFormat_.
    ApplyFormatting();
}

// The key is created if it does not exist yet. If that fails, the wrap choice is dropped but the
// font settings are still saved.
CTQPopupTrans2View::~CTQPopupTrans2View() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, ViewKey(profileKey_).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, "WordWrap", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wordWrap_), sizeof wordWrap_);
        RegCloseKey(key);
    }
    fontSettings_.Save();
}

bool CTQPopupTrans2View::IsBusy() const { return frame_.State() != kIdle; }

void CTQPopupTrans2View::HideSelection(bool hide) {
    // A second hide in a row would store the empty brushes as the ones to restore, and the
    // selection colours would be lost.
    if (hide == selectionHidden_) return;
    selectionHidden_ = hide;
    // A selection drawn with neither brush leaves the text as it is drawn
    // without one.
    QPalette colours = palette();
    for (int i = 0; i < QPalette::NColorGroups; ++i) {
        const auto group = static_cast<QPalette::ColorGroup>(i);
        if (hide) {
            shownHighlight_[i] = colours.brush(group, QPalette::Highlight);
            shownHighlightedText_[i] = colours.brush(group, QPalette::HighlightedText);
            colours.setBrush(group, QPalette::Highlight, Qt::NoBrush);
            colours.setBrush(group, QPalette::HighlightedText, Qt::NoBrush);
        } else {
            colours.setBrush(group, QPalette::Highlight, shownHighlight_[i]);
            colours.setBrush(group, QPalette::HighlightedText, shownHighlightedText_[i]);
        }
    }
    setPalette(colours);
    viewport()->update();
}

void CTQPopupTrans2View::ApplyWordWrap() {
    setLineWrapMode(wordWrap_ ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

QTextCharFormat CTQPopupTrans2View::InsertionFormat(const QColor* colour) const {
    QTextCharFormat format = defaultFormat_.ToQTextCharFormat();
    if (colour) format.setForeground(*colour);
    return format;
}

// Restyles the text already in the pane, so it can be called again after a font change. With entry
// ranges from the frame, the headword, pronunciation and body are styled separately; otherwise the
// whole document gets the default format.
void CTQPopupTrans2View::ApplyFormatting() {
    document()->setDefaultFont(defaultFormat_.ToQTextCharFormat().font());
    if (toPlainText().trimmed().isEmpty()) return;
    std::pair<int, int> head, pronunciation, body;
    QTextCursor cursor(document());
    if (frame_.GetEntryRanges(head, pronunciation, body)) {
        // The frame's ranges count bytes of code page 932 while the cursor counts characters, so
        // the text is converted back to translate the offsets.
        const std::string text = ToNarrow(toPlainText().toStdU16String(), CP_SJIS);
        auto select = [&](std::pair<int, int> range) {
            cursor.setPosition(ByteOffsetToCharIndex(text, range.first));
            cursor.setPosition(ByteOffsetToCharIndex(text, range.second), QTextCursor::KeepAnchor);
        };
        QTextCharFormat headFormat = InsertionFormat(nullptr);
        headFormat.setFontWeight(QFont::Bold);
        headFormat.setForeground(QColor(0, 0, 255));
        select(head);
        cursor.setCharFormat(headFormat);
        // An entry without a pronunciation has an empty range here and skips the phonetic font.
        if (pronunciation.second > pronunciation.first) {
            QTextCharFormat phonetic = InsertionFormat(nullptr);
            phonetic.setFontWeight(QFont::Normal);
            phonetic.setFontFamilies({QStringLiteral("MPPhone")});
            select(pronunciation);
            cursor.setCharFormat(phonetic);
        }
        QTextCharFormat bodyFormat = InsertionFormat(nullptr);
        bodyFormat.setFontWeight(QFont::Normal);
        select(body);
        cursor.setCharFormat(bodyFormat);
        return;
    }
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(InsertionFormat(nullptr));
}

namespace {

// "PiloTouch" with its terminating zero marks the window's own copies.
void AddOwnMarker(QMimeData& data) { data.setData(kOwnClipboardFormat, QByteArray("PiloTouch", 10)); }

}  // namespace

// Puts plain text on the clipboard, unlike a drag, which keeps the formats the base class
// provides. The clipboard takes ownership of the data object.
void CTQPopupTrans2View::OnCopy() {
    if (!textCursor().hasSelection()) return;
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    AddOwnMarker(*data);
    QApplication::clipboard()->setMimeData(data);
}

void CTQPopupTrans2View::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        if (frame_.IsCommandEnabled(ID_COPY)) frame_.OnCommand(ID_COPY);
        // The key counts as handled even when Copy is disabled; passed on, it would reach the base
        // class's own copy, which ignores the frame's state.
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

QMimeData* CTQPopupTrans2View::createMimeDataFromSelection() const {
    QMimeData* data = QTextEdit::createMimeDataFromSelection();
    if (data) AddOwnMarker(*data);
    return data;
}

void CTQPopupTrans2View::OnClear() { clear(); }

void CTQPopupTrans2View::ScrollToTop() {
    if (QScrollBar* bar = verticalScrollBar()) bar->setValue(bar->minimum());
}

void CTQPopupTrans2View::OnFont() {
    // While the flag is up, a second font request is dropped. Since it was down on entry, clearing
    // it at the end restores the earlier state.
    if (frame_.IsUiBusy()) return;
    frame_.SetUiBusy(true);
    if (fontSettings_.ChooseFontForCharFormat(defaultFormat_)) ApplyFormatting();
    frame_.SetUiBusy(false);
}

// Takes effect at once, but reaches the registry when the view is destroyed.
void CTQPopupTrans2View::OnWordWrap() {
    wordWrap_ = wordWrap_ ? 0 : 1;
    ApplyWordWrap();
}

void CTQPopupTrans2View::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

void CTQPopupTrans2View::ShowContextMenu(const QPoint& screenPoint) {
    QMenu menu(this);
    const struct {
        UINT command;
        const char* text;
        bool checkable;
    } items[] = {{ID_COPY, "コピー(&C)", false},
                 {0, nullptr, false},
                 {ID_PIN, "タッチウィンドウを固定する", true},
                 {ID_TRANSLATION_MODE, "翻訳モードにする", true},
                 {ID_SHOW_SOURCE, "翻訳モード時に原文を表示する", true},
                 {ID_FONT, "フォントの変更(&F)...", false},
                 {0, nullptr, false},
                 {ID_VIEW_TOOLBAR, "ツールバーを表示する", true}};
    for (const auto& item : items) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.text));
        const UINT command = item.command;
        action->setCheckable(item.checkable);
        action->setChecked(frame_.IsCommandChecked(command));
        // The states are read before the busy flag goes up below, so the menu's own flag cannot
        // influence them. Copy depends on the selection alone.
        action->setEnabled(command == ID_COPY ? HasSelection() : frame_.IsCommandEnabled(command));
        // Carried out once the menu is closed and the busy flag is back.
        connect(action, &QAction::triggered, &frame_, [this, command] { frame_.PostCommand(command); });
    }
    // The menu may open while the frame is already busy, so the earlier value is kept and restored
    // instead of clearing the flag.
    const bool wasBusy = frame_.IsUiBusy();
    frame_.SetUiBusy(true);
    menu.exec(screenPoint);
    frame_.SetUiBusy(wasBusy);
}

}  // namespace mv::touch
