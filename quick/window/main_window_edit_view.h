#pragma once
// One text pane of the main window: the source pane the user types into, or
// the translation pane the translation is written into. Typing follows the
// program's own rules (no character with Control, Enter gives LF, Escape
// and input while dragging do nothing), a read-only pane has a light grey
// background, and the undo history keeps 10 levels, typing after the focus
// came back being a step of its own. Changes are told to the owner.

#include <deque>
#include <string>

#include <QPlainTextEdit>

#include "quick/window/translated_sentence.h"
#include "quick/window/undo_menu_text.h"

namespace mv::quick {

class MainWindowEditView;

// What a pane tells the main window.
class EditViewOwner {
public:
    virtual ~EditViewOwner() = default;
    // The text of a source pane changed (by the user or the program).
    virtual void NoteSourceChanged() = 0;
    // The selection moved: the hover window goes.
    virtual void PaneSelectionChanged(MainWindowEditView& pane) = 0;
    // Text of a pane goes to the clipboard.
    virtual void PaneWritesClipboard() = 0;
    // The user asked for the pane's context menu.
    virtual void PaneContextMenu(MainWindowEditView& pane, const QPoint& globalPosition) = 0;
    // Recomputes both panes' highlights from this pane's selection.
    virtual void HighlightCorrespondence(MainWindowEditView& pane, bool force) = 0;
};

class MainWindowEditView : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int kUndoLevels = 10;

    // The preferences AllowSmartCutAndPaste and AllowDragAndDropOfText are
    // read here.
    MainWindowEditView(EditViewOwner* owner, bool sourcePane, QWidget* parent = nullptr);

    bool IsSourcePane() const { return sourcePane_; }
    // Neither disabled nor read-only.
    bool Editable() const;
    // Read-only panes get the grey background.
    void SetPaneReadOnly(bool readOnly);

    // The whole text replaced by the program; undo history is kept.
    void ReplaceAllText(const std::u16string& text);
    // Text added at the end by the program.
    void AppendText(const std::u16string& text);
    // Characters [from, to) replaced as an edit of the program's (an
    // alternate word in the translation pane).
    void ReplaceRange(int from, int to, const std::u16string& text);
    void SelectRange(int from, int to);
    // Characters [from, to); to -1 is the end.
    std::u16string GetTextRange(int from, int to) const;
    std::u16string Text() const { return GetTextRange(0, -1); }
    // Non-zero while the program itself writes into the pane.
    int ProgrammaticChanges() const { return programmaticChanges_; }

    // The editing commands and whether each may run now.
    bool CanCut() const;
    bool CanCopy() const;
    bool CanPaste() const;
    bool CanClear() const;
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // What Undo and Redo would undo and redo.
    UndoCommand UndoName() const { return undo_.empty() ? UndoCommand::None : undo_.back().command; }
    UndoCommand RedoName() const { return redo_.empty() ? UndoCommand::None : redo_.back().command; }
    void Cut();
    void Copy();
    void Paste();
    void Clear();
    void Undo();
    void Redo();
    void ClearUndoHistory();

    // Find and replace (commands 6002 and 6003; the dialogs' buttons) with
    // the parameters stored in the preference file. A search that finds
    // nothing shows alert 115 (or only beeps when the user switched it off).
    bool OnFindCommand(int id);
    // Find and replace always; find again with a stored find text; the
    // selection as find text with a selection.
    bool CanFindCommand(int id) const;
    // The find dialog; its text (typed even when cancelled) and flags are
    // stored, and OK finds again.
    void Find();
    void FindAgain();
    void UseSelectionAsFindText();
    // The replace dialog (6004); its find text and flags are stored when it closes.
    void Replace();
    // Alert 115 with the stored find text.
    void ShowNotFound(bool another);
    // Replaces the match at or after the selection start and selects the
    // inserted text; false when there is none.
    bool ReplaceOnce(const std::u16string& replacement);
    // Replaces every match from the start, as one undoable edit; the last
    // inserted text ends selected. False (after the alert) when there is none.
    bool ReplaceAll(const std::u16string& replacement);

    bool DragOfTextAllowed() const { return dragAllowed_; }

    // Correspondence highlighting: the sentence (or run of sentences) and
    // the word that correspond to the other pane's selection are underlined,
    // the word in red over the sentence. Nothing runs while the program
    // writes into the pane.
    void UpdateCorrespondenceHighlight(bool force);
    // Keeps the hits and places both markers from them; record is the
    // sentence record of b (null when a is outside every sentence).
    void SetHighlightMarkers(const WordHit& a, const WordHit& b, const TranslatedSentence* record);
    const WordHit& HitAtStart() const { return hitAtStart_; }
    const WordHit& HitAtEnd() const { return hitAtEnd_; }
    // The markers' ranges [start, end) in pane characters.
    std::pair<int, int> WordMarker() const { return wordMarker_; }
    std::pair<int, int> SentenceMarker() const { return sentenceMarker_; }
    QColor SentenceMarkerColour() const { return sentenceColour_; }
    // Scrolls, without moving the selection, so the sentence marker shows.
    void ShowSentenceMarker();

    // The language whose shared font and input method the pane follows.
    const std::string& Language() const { return language_; }
    void SetLanguage(std::string language) { language_ = std::move(language); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct State {
        QString text;
        int anchor = 0;
        int position = 0;
        // The edit that followed this state.
        UndoCommand command = UndoCommand::None;
    };

    State Current() const;
    bool FindFrom(int position);
    void Restore(const State& state);
    // Keeps the state before an edit; typing joins the open typing step.
    void BeginStep(UndoCommand command);
    void OnContentsChange(int position, int removed, int added);
    // Dropping a single ".txt" file on a source pane inserts its text.
    static QString DroppedTextFile(const QMimeData* source);
    void PaintMarkers();

    EditViewOwner* owner_;
    const bool sourcePane_;
    bool dragAllowed_ = true;
    bool smartCutAndPaste_ = true;
    std::string language_;
    int programmaticChanges_ = 0;
    bool mouseDown_ = false;
    bool typingOpen_ = false;
    bool restoring_ = false;
    bool dropping_ = false;
    std::deque<State> undo_;
    std::deque<State> redo_;
    WordHit hitAtStart_;
    WordHit hitAtEnd_;
    std::pair<int, int> wordMarker_{0, 0};
    std::pair<int, int> sentenceMarker_{0, 0};
    QColor sentenceColour_;
};

}  // namespace mv::quick
