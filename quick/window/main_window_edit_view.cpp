/*
 * A plain-text pane that keeps its own undo history as whole snapshots of text and selection. User
 * edits, whether typed, pasted, dropped or made by replace, call BeginStep before they touch the
 * text, and Undo and Redo then swap snapshots between two stacks. Changes in a source pane are
 * reported to the owner, which is asked to recompute the highlights; SetHighlightMarkers turns
 * word hits into character ranges and PaintMarkers underlines them. The counter
 * programmaticChanges_ holds those requests back during bulk writes. The search commands share
 * their settings through the preference file, so these must be stored before a search runs.
 */
#include "quick/window/main_window_edit_view.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include "quick/prefs/vider_avovo_pref_file.h"
#include "quick/window/dropped_text.h"
#include "quick/window/source_text.h"
#include "quick/window/find_dialog.h"
#include "quick/window/quick_dialogs.h"
#include "quick/window/text_search.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/alert_dialogs.h"
#include "clientbase/qt/dialog_template.h"

namespace mv::quick {

namespace {

const QColor kReadOnlyBackground(223, 223, 223);

// These keys go to the base class before keyPressEvent tests for editability or Control, so the
// caret still moves in a read-only pane and Ctrl+Left or Ctrl+Home keep working.
bool IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return true;
        default:
            return false;
    }
}

// Inserted text takes the same PaneForm conversion that SetHighlightMarkers uses to measure
// sentences and words, so lengths are counted alike in both places.
QString PaneText(const QString& text) {
    return QString::fromStdU16String(PaneForm(text.toStdU16String()));
}

}  // namespace

MainWindowEditView::MainWindowEditView(EditViewOwner* owner, bool sourcePane, QWidget* parent)
    : QPlainTextEdit(parent), owner_(owner), sourcePane_(sourcePane) {
    ViderAvovoPrefFile prefs;
    smartCutAndPaste_ = prefs.Read(kAllowSmartCutAndPaste);
    dragAllowed_ = prefs.Read(kAllowDragAndDropOfText);
    // The pane keeps its own undo history (10 levels, typing steps closed
    // when the focus leaves).
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setFrameShape(QFrame::StyledPanel);
    // This signal also fires for the program's own writes, so OnContentsChange sees every text
    // change and not just the user's.
    connect(document(), &QTextDocument::contentsChange, this, &MainWindowEditView::OnContentsChange);
    connect(this, &QPlainTextEdit::selectionChanged, this, [this] {
        if (owner_) owner_->PaneSelectionChanged(*this);
    });
    // A moved caret is a new selection as well.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (owner_) owner_->PaneSelectionChanged(*this);
    });
    // Blue sentences on black text, else black ones; chosen once.
    sentenceColour_ = palette().color(QPalette::Text) == QColor(Qt::black) ? QColor(Qt::blue) : QColor(Qt::black);
}

// Does nothing while programmaticChanges_ is above zero, and no request is remembered for later:
// code that raises the counter must ask again itself if the marks should follow, as Restore does.
void MainWindowEditView::UpdateCorrespondenceHighlight(bool force) {
    if (programmaticChanges_ != 0 || !owner_) return;
    owner_->HighlightCorrespondence(*this, force);
}

// The range runs from the start of a's sentence to the end of b's. In the source pane, with a's
// sentence at 10, b's at 30 and a record source of 12 characters, the marker is {10, 42}. With no
// sentence at a, or no record, both markers become empty. When a starts after b in the
// translation, neither branch runs and the ranges already held are painted again.
void MainWindowEditView::SetHighlightMarkers(const WordHit& a, const WordHit& b, const TranslatedSentence* record) {
    hitAtStart_ = a;
    hitAtEnd_ = b;
    if (a.sentenceIndex == -1 || !record) {
        wordMarker_ = sentenceMarker_ = {0, 0};
    } else if (a.sentenceTranslationStart <= b.sentenceTranslationStart) {
        // Hit offsets count pane characters, so lengths are taken after PaneForm; the raw string
        // could have another length and shift the end of the mark.
        const auto length = [](const std::u16string& text) { return static_cast<int>(PaneForm(text).size()); };
        if (sourcePane_) {
            sentenceMarker_ = {static_cast<int>(a.sentenceSourceStart),
                               static_cast<int>(b.sentenceSourceStart) + length(record->source)};
            // A word is marked only when both hits start at the same word: start 14 and length 5
            // give {14, 19}. A selection spanning several words gets {0, 0}, which draws nothing,
            // and keeps just the sentence mark.
            wordMarker_ = a.wordSourceStart == b.wordSourceStart
                              ? std::pair<int, int>(static_cast<int>(a.wordSourceStart),
                                                    static_cast<int>(b.wordSourceStart) + length(b.word.sourceText))
                              : std::pair<int, int>(0, 0);
        } else {
            sentenceMarker_ = {static_cast<int>(a.sentenceTranslationStart),
                               static_cast<int>(b.sentenceTranslationStart) + length(record->translation)};
            wordMarker_ = a.wordTranslationStart == b.wordTranslationStart
                              ? std::pair<int, int>(static_cast<int>(a.wordTranslationStart),
                                                    static_cast<int>(b.wordTranslationStart) + length(b.word.targetText))
                              : std::pair<int, int>(0, 0);
        }
    }
    PaintMarkers();
}

void MainWindowEditView::PaintMarkers() {
    // characterCount includes the closing paragraph separator, so the last caret position is one
    // less. An empty document counts 1 and gives 0.
    const int end = std::max(0, document()->characterCount() - 1);
    const auto selection = [&](std::pair<int, int> range, QColor colour) {
        QTextEdit::ExtraSelection marker;
        marker.cursor = QTextCursor(document());
        // The ranges may date from a longer text, so both ends are clamped; a QTextCursor refuses
        // a position outside the document and would stay where it was.
        marker.cursor.setPosition(std::clamp(range.first, 0, end));
        marker.cursor.setPosition(std::clamp(range.second, 0, end), QTextCursor::KeepAnchor);
        marker.format.setFontUnderline(true);
        marker.format.setForeground(colour);
        // A mark without a background is left undrawn where it touches one
        // drawn before; a see-through one is always drawn.
        marker.format.setBackground(QBrush(Qt::transparent));
        return marker;
    };
    // The sentence is marked around its word, so each character is drawn once.
    QList<QTextEdit::ExtraSelection> marks;
    const auto [sentenceStart, sentenceEnd] = sentenceMarker_;
    const auto [wordStart, wordEnd] = wordMarker_;
    // With the sentence at {10, 42} and the word at {14, 19}, the sentence colour covers 10 to 14
    // and 19 to 42, leaving the gap for the red mark. An empty word, or one reaching outside the
    // sentence, leaves the sentence in one piece.
    if (wordStart < wordEnd && wordStart >= sentenceStart && wordEnd <= sentenceEnd) {
        marks = {selection({sentenceStart, wordStart}, sentenceColour_), selection({wordEnd, sentenceEnd}, sentenceColour_)};
    } else {
        marks = {selection(sentenceMarker_, sentenceColour_)};
    }
    marks.append(selection(wordMarker_, QColor(Qt::red)));
    // This call replaces the whole previous list, so old marks vanish without being removed one by
    // one.
    setExtraSelections(marks);
}

// Looks only at the start of the sentence: if the caret rectangle there lies wholly inside the
// viewport nothing scrolls, even when the sentence's end is out of sight.
void MainWindowEditView::ShowSentenceMarker() {
    const int end = std::max(0, document()->characterCount() - 1);
    const QTextBlock block = document()->findBlock(std::clamp(sentenceMarker_.first, 0, end));
    if (!block.isValid()) return;
    QTextCursor at(document());
    at.setPosition(std::clamp(sentenceMarker_.first, 0, end));
    const QRect shown = cursorRect(at);
    if (viewport()->rect().contains(shown)) return;
    int line = 0;
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine inside = layout->lineForTextPosition(at.position() - block.position());
        if (inside.isValid()) line = inside.lineNumber();
    }
    verticalScrollBar()->setValue(block.firstLineNumber() + line);
}

bool MainWindowEditView::Editable() const { return isEnabled() && !isReadOnly(); }

void MainWindowEditView::SetPaneReadOnly(bool readOnly) {
    // setReadOnly picks interaction flags of its own, so it has to come before the explicit flags,
    // which would otherwise be overwritten.
    setReadOnly(readOnly);
    // Read-only panes still show the caret and let the user select and copy.
    setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                     : Qt::TextEditorInteraction);
    QPalette colours = palette();
    // The editable colour is taken from the application palette, because the pane's own palette
    // may already hold the grey.
    colours.setColor(QPalette::Base, readOnly ? kReadOnlyBackground : QApplication::palette().color(QPalette::Base));
    setPalette(colours);
    viewport()->update();
}

// The old text is saved as a nameless undo step before it is replaced. The raised counter holds
// back highlight requests, yet a source pane still tells its owner that the text changed. It is a
// counter so that nested writes work, and it must drop again on an exception or highlighting would
// stay off for good.
void MainWindowEditView::ReplaceAllText(const std::u16string& text) {
    ++programmaticChanges_;
    try {
        BeginStep(UndoCommand::None);
        setPlainText(QString::fromStdU16String(text));
    } catch (...) {
        --programmaticChanges_;
        throw;
    }
    --programmaticChanges_;
}

// Unlike ReplaceAllText this opens no undo step, so text arriving in many pieces does not push the
// user's steps out of the history.
void MainWindowEditView::AppendText(const std::u16string& text) {
    ++programmaticChanges_;
    try {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromStdU16String(text));
    } catch (...) {
        --programmaticChanges_;
        throw;
    }
    --programmaticChanges_;
}

// Both ends are clamped to the document, and equal ends make a plain insertion. No undo step is
// saved and the counter is not raised, so in a source pane the highlights are refreshed.
void MainWindowEditView::ReplaceRange(int from, int to, const std::u16string& text) {
    const int end = std::max(0, document()->characterCount() - 1);
    QTextCursor range(document());
    range.setPosition(std::clamp(from, 0, end));
    range.setPosition(std::clamp(to, 0, end), QTextCursor::KeepAnchor);
    range.insertText(QString::fromStdU16String(text));
}

// A negative or too large end means the end of the text, and a negative start means 0. In a text
// of 8 characters, (5, -1) returns the last three, while (5, 5) and (6, 2) return an empty string.
std::u16string MainWindowEditView::GetTextRange(int from, int to) const {
    const QString text = toPlainText();
    if (to < 0 || to > text.size()) to = static_cast<int>(text.size());
    if (from < 0) from = 0;
    if (from >= to) return {};
    return text.mid(from, to - from).toStdU16String();
}

bool MainWindowEditView::CanCut() const { return textCursor().hasSelection() && Editable(); }
bool MainWindowEditView::CanCopy() const { return textCursor().hasSelection(); }
bool MainWindowEditView::CanClear() const { return textCursor().hasSelection() && Editable(); }

bool MainWindowEditView::CanPaste() const {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return Editable() && data && OffersText(*data);
}

void MainWindowEditView::Cut() {
    if (!CanCut()) return;
    if (owner_) owner_->PaneWritesClipboard();
    // The step is saved while the selected text is still there; after cut() the snapshot would
    // already lack it.
    BeginStep(UndoCommand::Cut);
    cut();
}

void MainWindowEditView::Copy() {
    if (!CanCopy()) return;
    if (owner_) owner_->PaneWritesClipboard();
    copy();
}

// No step is opened here, because paste() ends in insertFromMimeData, which opens it; a second one
// would make the user undo twice.
void MainWindowEditView::Paste() {
    if (CanPaste()) paste();
}

void MainWindowEditView::Clear() {
    if (!CanClear()) return;
    BeginStep(UndoCommand::Clear);
    textCursor().removeSelectedText();
}

// The current state goes to redo_ under the name of the edit being undone, so undoing a Cut offers
// to redo a Cut. The entry is copied before pop_back destroys it. Since each step moves between
// the stacks and BeginStep empties redo_, the two together never hold more than kUndoLevels
// states.
void MainWindowEditView::Undo() {
    if (undo_.empty() || !Editable()) return;
    const State previous = undo_.back();
    undo_.pop_back();
    State now = Current();
    now.command = previous.command;
    redo_.push_back(std::move(now));
    Restore(previous);
}

void MainWindowEditView::Redo() {
    if (redo_.empty() || !Editable()) return;
    const State next = redo_.back();
    redo_.pop_back();
    State now = Current();
    now.command = next.command;
    undo_.push_back(std::move(now));
    Restore(next);
}

void MainWindowEditView::ClearUndoHistory() {
    undo_.clear();
    redo_.clear();
    typingOpen_ = false;
}

// Anchor and position are kept apart, not as start and end, so a selection made backwards comes
// back backwards. The command stays None until the caller sets it.
MainWindowEditView::State MainWindowEditView::Current() const {
    const QTextCursor cursor = textCursor();
    return {toPlainText(), cursor.anchor(), cursor.position()};
}

// While restoring_ is set BeginStep does nothing, so going back in history cannot record itself.
// Closing the typing run makes the next key save a new step.
void MainWindowEditView::Restore(const State& state) {
    typingOpen_ = false;
    restoring_ = true;
    // The marks are painted again once the text is in: painted from the
    // change signal the document sends while it rebuilds itself, they would
    // free text cursors that the rebuild still walks.
    ++programmaticChanges_;
    try {
        setPlainText(state.text);
    } catch (...) {
        --programmaticChanges_;
        restoring_ = false;
        throw;
    }
    --programmaticChanges_;
    // setPlainText drops the selection, so it is rebuilt from the saved ends, limited to the
    // length of the restored text.
    QTextCursor cursor(document());
    cursor.setPosition(std::min<int>(state.anchor, static_cast<int>(state.text.size())));
    cursor.setPosition(std::min<int>(state.position, static_cast<int>(state.text.size())), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    restoring_ = false;
    // The request must wait until the counter is back down and the cursor is in place, since the
    // owner works from this pane's selection.
    UpdateCorrespondenceHighlight(true);
}

// Must be called before the edit, as it saves the text as it stands. Typing "abc" makes one step:
// the first key saves the state and opens the run, the next two return early. Returning early
// cannot leave stale redo entries, because redo_ is filled only by Undo, which closes the run
// through Restore.
void MainWindowEditView::BeginStep(UndoCommand command) {
    if (restoring_) return;
    if (command == UndoCommand::Typing && typingOpen_) return;
    State before = Current();
    before.command = command;
    // The new state is added first and the oldest dropped after, so an eleventh step discards the
    // first.
    undo_.push_back(std::move(before));
    while (undo_.size() > static_cast<std::size_t>(kUndoLevels)) undo_.pop_front();
    redo_.clear();
    typingOpen_ = command == UndoCommand::Typing;
}

// Only a source pane reports. During a program write the owner still hears of the change, but the
// highlight request is dropped by the counter.
void MainWindowEditView::OnContentsChange(int /*position*/, int removed, int added) {
    if (removed == 0 && added == 0) return;
    if (sourcePane_ && owner_) {
        owner_->NoteSourceChanged();
        UpdateCorrespondenceHighlight(true);
    }
}

bool MainWindowEditView::event(QEvent* event) {
    // Ctrl+K is the window's Clear All, not the text's delete to the line end.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An accepted ShortcutOverride would send the key to the text as an ordinary press.
        // Ignoring it while returning true keeps the base class from accepting it, so the shortcut
        // can fire.
        if (key->key() == Qt::Key_K && key->modifiers() == Qt::ControlModifier) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

// The order matters: commands come first and check for themselves whether they may run, so
// copying, selecting all and moving the caret work in a read-only pane. What remains would edit
// the text and is stopped unless the pane is editable.
void MainWindowEditView::keyPressEvent(QKeyEvent* event) {
    const bool redoKey = event->key() == Qt::Key_R && event->modifiers() == Qt::ControlModifier;
    const bool altBackspace = event->key() == Qt::Key_Backspace && event->modifiers() == Qt::AltModifier;
    // Qt's own undo is switched off, so these keys must reach the pane's history and not the base
    // class.
    if (event->matches(QKeySequence::Undo) || altBackspace) return Undo();
    if (event->matches(QKeySequence::Redo) || redoKey) return Redo();
    if (event->matches(QKeySequence::Cut)) return Cut();
    if (event->matches(QKeySequence::Copy)) return Copy();
    if (event->matches(QKeySequence::Paste)) return Paste();
    if (event->matches(QKeySequence::SelectAll)) return selectAll();
    if (IsNavigationKey(event->key())) return QPlainTextEdit::keyPressEvent(event);

    if (!Editable() || event->key() == Qt::Key_Escape) return;
    if (mouseDown_) {
        QApplication::beep();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) return;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The newline is inserted here because the base class would turn Shift+Enter into a
            // line separator inside the same block.
            BeginStep(UndoCommand::Typing);
            insertPlainText(QStringLiteral("\n"));
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
            // These keys carry no printable text, so the isPrint test further down would let them
            // edit without an undo step.
            BeginStep(UndoCommand::Typing);
            return QPlainTextEdit::keyPressEvent(event);
        default:
            break;
    }
    const QString text = event->text();
    // Presses without printable text, such as a lone Shift, go on to the base class but open no
    // step.
    if (!text.isEmpty() && text.front().isPrint()) BeginStep(UndoCommand::Typing);
    QPlainTextEdit::keyPressEvent(event);
}

void MainWindowEditView::mousePressEvent(QMouseEvent* event) {
    const QTextCursor selection = textCursor();
    const int at = cursorForPosition(event->position().toPoint()).position();
    // The end is exclusive: with characters 5 to 9 selected, positions 5 to 8 are inside and 9 is
    // not.
    const bool insideSelection =
        selection.hasSelection() && at >= selection.selectionStart() && at < selection.selectionEnd();
    // A right press moves the caret to the click, except inside a selection while dragging is
    // allowed, where the selection stays for the menu's commands. The base class is not called.
    if (event->button() == Qt::RightButton) {
        if (!dragAllowed_ || !insideSelection) {
            QTextCursor caret = textCursor();
            caret.setPosition(at);
            setTextCursor(caret);
        }
        return;
    }
    // Until the release, keys that would edit the text only beep. The press also ends the typing
    // run, so text typed at the new place is undone separately.
    mouseDown_ = true;
    typingOpen_ = false;
    if (event->button() == Qt::LeftButton && insideSelection && !dragAllowed_) {
        // No drag may start: the press only places the caret.
        QTextCursor caret = textCursor();
        caret.setPosition(at);
        setTextCursor(caret);
    }
    QPlainTextEdit::mousePressEvent(event);
}

void MainWindowEditView::mouseReleaseEvent(QMouseEvent* event) {
    mouseDown_ = false;
    QPlainTextEdit::mouseReleaseEvent(event);
}

void MainWindowEditView::focusOutEvent(QFocusEvent* event) {
    typingOpen_ = false;
    QPlainTextEdit::focusOutEvent(event);
}

// The base class is not called, so Qt's standard menu never opens and the owner alone decides what
// is shown.
void MainWindowEditView::contextMenuEvent(QContextMenuEvent* event) {
    if (owner_) owner_->PaneContextMenu(*this, event->globalPos());
}

// An empty result means the data is refused. "NOTES.TXT" passes because case is ignored;
// "notes.txt.bak" fails because only the last suffix counts, and so do two files at once or a
// remote address.
QString MainWindowEditView::DroppedTextFile(const QMimeData* source) {
    if (!source->hasUrls()) return {};
    const QList<QUrl> urls = source->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    const QString path = urls.front().toLocalFile();
    if (QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) != 0) return {};
    return path;
}

// URLs are judged first, so data holding both a URL and text counts as a file and is never
// inserted as the URL's text.
bool MainWindowEditView::canInsertFromMimeData(const QMimeData* source) const {
    if (!Editable()) return false;
    if (source->hasUrls()) return sourcePane_ && !DroppedTextFile(source).isEmpty();
    return source->hasText();
}

void MainWindowEditView::dropEvent(QDropEvent* event) {
    // The base class calls insertFromMimeData from within its drop handling, and this flag lets it
    // name the step DragAndDrop instead of Paste.
    dropping_ = true;
    QPlainTextEdit::dropEvent(event);
    dropping_ = false;
}

// Both paste and drop end here. A file that cannot be opened returns before BeginStep, so no empty
// step appears in the history. The text replaces any selection.
void MainWindowEditView::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source)) return;
    QString text;
    if (source->hasUrls()) {
        QFile file(DroppedTextFile(source));
        if (!file.open(QIODevice::ReadOnly)) return;
        text = QString::fromUtf8(file.readAll());
    } else {
        text = source->text();
    }
    BeginStep(dropping_ ? UndoCommand::DragAndDrop : UndoCommand::Paste);
    textCursor().insertText(PaneText(text));
    ensureCursorVisible();
}

}  // namespace mv::quick

namespace mv::client {
// Generated from resources/quick/dialogs.txt.
const DialogTemplateTable& QuickDialogTemplates();
}  // namespace mv::client

namespace mv::quick {

// The static is built on the first call and later calls do nothing, so each method that shows a
// dialog or alert can call this first.
void RegisterQuickDialogs() { static const client::DialogTemplateRegistration templates(client::QuickDialogTemplates()); }

bool MainWindowEditView::OnFindCommand(int id) {
    switch (id) {
        case 6001: Find(); return true;
        case 6002: FindAgain(); return true;
        case 6003: UseSelectionAsFindText(); return true;
        case 6004: Replace(); return true;
        default: return false;
    }
}

// The find text is read from the preference file at each call, so the answer follows a change made
// by another pane.
bool MainWindowEditView::CanFindCommand(int id) const {
    switch (id) {
        case 6002: {
            ViderAvovoPrefFile prefs;
            return !ReadSearchParameters(prefs).findText.empty();
        }
        case 6003: return textCursor().hasSelection();
        default: return true;
    }
}

// The positions are not clamped as in ReplaceRange; callers must pass offsets inside the document.
void MainWindowEditView::SelectRange(int from, int to) {
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// Selects the match and returns true, or leaves the selection alone and returns false; telling the
// user is left to the caller. A match is as long as the find text, so found at 12 with 3
// characters selects 12 to 15.
bool MainWindowEditView::FindFrom(int position) {
    ViderAvovoPrefFile prefs;
    const SearchParameters parameters = ReadSearchParameters(prefs);
    const std::size_t found = FindInText(Text(), parameters, static_cast<std::size_t>(position));
    if (found == std::u16string::npos) return false;
    SelectRange(static_cast<int>(found), static_cast<int>(found + parameters.findText.size()));
    return true;
}

void MainWindowEditView::ShowNotFound(bool another) {
    RegisterQuickDialogs();
    ViderAvovoPrefFile prefs;
    const std::u16string findText = ReadSearchParameters(prefs).findText;
    client::ShowAlertUnlessSuppressed(prefs, 115, 1001, kFindWordNotFoundAlertNotification.name, true,
                                      NotFoundMessage(another, findText, client::CurrentUILanguage()), "");
}

void MainWindowEditView::Find() {
    RegisterQuickDialogs();
    ViderAvovoPrefFile prefs;
    FindDialog dialog(ReadSearchParameters(prefs), this);
    const int result = dialog.DoModal();
    // Stored before FindAgain, because FindFrom reads its parameters from the preference file and
    // would otherwise look for the previous text.
    SaveSearchParameters(prefs, dialog.Parameters());
    if (result == 1) FindAgain();
}

void MainWindowEditView::Replace() {
    RegisterQuickDialogs();
    ViderAvovoPrefFile prefs;
    ReplaceDialog dialog(ReadSearchParameters(prefs), *this);
    dialog.DoModal();
    SaveSearchParameters(prefs, dialog.Parameters());
}

// Starting at the selection's end steps past the current match. If the selection was 4 to 7 and
// the search returns 4 to 7 again, there is no other match, and the alert says so.
void MainWindowEditView::FindAgain() {
    const QTextCursor before = textCursor();
    if (!FindFrom(before.selectionEnd())) {
        ShowNotFound(false);
        return;
    }
    ensureCursorVisible();
    const QTextCursor now = textCursor();
    if (now.selectionStart() == before.selectionStart() && now.selectionEnd() == before.selectionEnd()) ShowNotFound(true);
}

void MainWindowEditView::UseSelectionAsFindText() {
    ViderAvovoPrefFile prefs;
    SearchParameters parameters = ReadSearchParameters(prefs);
    const QTextCursor cursor = textCursor();
    // Without a selection this yields an empty string and would erase the stored find text;
    // CanFindCommand reports 6003 as unavailable in that case.
    parameters.findText = GetTextRange(cursor.selectionStart(), cursor.selectionEnd());
    SaveSearchParameters(prefs, parameters);
}

bool MainWindowEditView::ReplaceOnce(const std::u16string& replacement) {
    if (!Editable()) return false;
    // The search begins at the selection's start, so a match already selected is the one replaced.
    // FindFrom leaves the match selected, which insertText then overwrites.
    if (!FindFrom(textCursor().selectionStart())) return false;
    // The start is noted before inserting, as insertion moves the cursor. A match at 5 replaced by
    // 6 characters ends with 5 to 11 selected.
    const int start = textCursor().selectionStart();
    BeginStep(UndoCommand::None);
    textCursor().insertText(QString::fromStdU16String(replacement));
    SelectRange(start, start + static_cast<int>(replacement.size()));
    return true;
}

bool MainWindowEditView::ReplaceAll(const std::u16string& replacement) {
    if (!Editable()) return false;
    ViderAvovoPrefFile prefs;
    std::u16string text = Text();
    std::size_t last = 0;
    // The work is done on a copy of the text, so with no match neither the document nor the
    // history is touched. last receives the start of the final replacement.
    if (ReplaceAllInText(text, ReadSearchParameters(prefs), replacement, &last) == 0) {
        ShowNotFound(false);
        return false;
    }
    BeginStep(UndoCommand::None);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Writing the whole text back in one insertion after one BeginStep lets a single Undo take
    // back every replacement.
    all.insertText(QString::fromStdU16String(text));
    SelectRange(static_cast<int>(last), static_cast<int>(last + replacement.size()));
    ensureCursorVisible();
    return true;
}

}  // namespace mv::quick
