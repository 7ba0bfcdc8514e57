#pragma once
// The preferences editor's sample view: a small plain-text view that shows a
// sentence of a language in the shared font of that language. It keeps its
// own undo stack of 10 steps with menu texts in the user-interface language,
// refuses control characters (and line breaks in single-line mode), caps the
// font at 1000 points, centres its single row, and tells its parent of
// changes made by undo and redo.

#include <functional>
#include <string>

#include <QRect>
#include <QTextEdit>
#include <QUndoStack>

#include "clientbase/qt/fonts.h"

namespace mv::options {

// Standard edit commands.
inline constexpr int ID_EDIT_CLEAR = 57632;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_EDIT_REDO = 57644;

// The name of an edit command in the user-interface language ("Typing",
// "入力", ...); `command` is one of "typing", "cut", "clear", "paste",
// "drag", "drop", "drag and drop".
std::string EditCommandName(const std::string& command, int uiLanguage);
// The text of the undo (or redo) menu item for the named command.
std::string UndoMenuText(const std::string& commandName, bool redo, int uiLanguage);

class EditText_Led : public QTextEdit {
    Q_OBJECT

public:
    static constexpr int kMaximumPointSize = 1000;
    static constexpr int kUndoLevels = 10;

    explicit EditText_Led(bool singleLine, QWidget* parent = nullptr);

    void SetText(const std::u16string& text);
    // The characters from `from` up to `to`; empty unless from < to.
    std::u16string GetText(int from, int to) const;
    void SetLanguage(const std::u16string& language);
    void SetLanguageA(const std::string& language);
    // The stored language, else the user-interface language's name.
    std::string Language() const;
    // The shared font of the language, at most kMaximumPointSize points.
    client::LogFontA FontForLanguage(const std::u16string& language) const;
    void SetSingleLine(bool singleLine);
    bool SingleLine() const { return singleLine_; }
    bool LineBreaksAllowed() const { return lineBreaksAllowed_; }

    // Throws InvalidCharacterEnteredException for a character the view does
    // not take: below 32 but CR and LF, and CR or LF without line breaks.
    void CheckInsertedText(const std::u16string& text) const;
    // Inserts at the selection as the named command, after the check;
    // false when the text was refused (and reported).
    bool InsertText(const std::u16string& text, const std::string& command);
    // The rectangle the window takes: a single row is centred in one lower
    // than 100 pixels.
    QRect CentreSingleLine(const QRect& rect) const;

    bool IsEditable() const;
    bool IsCommandEnabled(int command) const;
    // The menu text of undo or redo; empty without a step to take.
    std::string UndoRedoText(bool redo) const;
    // Cut, copy, paste, clear, select all, undo, redo.
    void OnCommand(int command);

    QUndoStack& UndoStack() { return undo_; }

    // Where refused characters are reported (the framework's report by default).
    static void SetRejectionReporter(std::function<void(std::uint32_t)> reporter);

signals:
    // Undo or redo changed the text.
    void changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Runs an edit as one undo step named by the command.
    void Edit(const std::string& command, const std::function<void()>& change);
    void ApplyState(const QString& text, int position);

    std::u16string language_;
    bool singleLine_ = false;
    bool lineBreaksAllowed_ = true;
    bool controlCharactersAllowed_ = false;
    QUndoStack undo_;
    bool restoring_ = false;
};

}  // namespace mv::options
