/*
 * A plain-text edit view that records its own undo steps in place of Qt's. Typing, cutting,
 * clearing and inserting run through Edit, which compares the text before and after and pushes an
 * EditStep when it differs. Typed and pasted text first passes CheckInsertedText, and a refused
 * character is reported without changing the text. Undo and redo return through ApplyState, with
 * restoring_ set so that Edit records nothing meanwhile. SetText takes neither the check nor the
 * undo path. Menu commands and shortcuts share OnCommand and its enabled test.
 */
#include "options/sample_text_view.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QUndoCommand>

#include "clientbase/appbase/app_exceptions.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/qt/app_base.h"
#include "platform/win32/codepage.h"

namespace mv::options {

namespace {

struct CommandName {
    const char* command;
    const char* english;
    const char* japanese;
};

constexpr CommandName kCommandNames[] = {
    {"typing", "Typing", "入力"}, {"cut", "Cut", "切り取り"}, {"clear", "Clear", "削除"},
    {"paste", "Paste", "貼り付け"}, {"drag", "Drag", "移動"},  {"drop", "Drop", "移動"},
    {"drag and drop", "Drag and Drop", "移動"},
};

constexpr std::size_t kMaximumMenuTextBytes = 1023;  // and the terminating NUL

// One reporter serves all views. While it is empty, ReportRejected uses the application's own
// exception report.
std::function<void(std::uint32_t)>& RejectionReporter() {
    static std::function<void(std::uint32_t)> reporter;
    return reporter;
}

void ReportRejected(std::uint32_t character) {
    if (RejectionReporter()) {
        RejectionReporter()(character);
        return;
    }
    try {
        // ReportCurrentException works on the exception being handled, so one is thrown here just
        // to be caught.
        throw client::InvalidCharacterEnteredException{character};
    } catch (...) {
        client::AppBase::ReportCurrentException();
    }
}

// Rounds to the nearest whole number, halves away from zero, for a positive denominator. Division
// cuts towards zero, so a negative product has the half subtracted: -11 * 96 / 72 is (-1056 - 36)
// / 72 = -15. The 64-bit product avoids overflow before dividing.
int MulDiv(int number, int numerator, int denominator) {
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// One edit: the text and cursor before and after it.
class EditStep : public QUndoCommand {
public:
    EditStep(EditText_Led& view, const QString& name, bool typing, QString before, int beforePosition, QString after,
             int afterPosition, std::function<void(const QString&, int)> apply)
        : QUndoCommand(name),
          view_(view),
          typing_(typing),
          before_(std::move(before)),
          beforePosition_(beforePosition),
          after_(std::move(after)),
          afterPosition_(afterPosition),
          apply_(std::move(apply)) {}

    void undo() override { apply_(before_, beforePosition_); }
    void redo() override {
        // The first redo is the edit itself, already made.
        if (first_) {
            first_ = false;
            return;
        }
        apply_(after_, afterPosition_);
    }
    // QUndoStack offers a new step to the one before it when both have the same id; -1 rules
    // merging out, so cuts and pastes stay separate steps.
    int id() const override { return typing_ ? 1 : -1; }
    // Joins a run of typing into one step: "" to "a" and "a" to "ab" become "" to "ab". The
    // matching id makes the cast valid. If the text was changed in between by other means, before_
    // no longer equals after_ and a new step begins.
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const EditStep*>(other);
        if (!next->typing_ || &next->view_ != &view_ || next->before_ != after_) return false;
        after_ = next->after_;
        afterPosition_ = next->afterPosition_;
        return true;
    }

private:
    EditText_Led& view_;
    bool typing_;
    QString before_;
    int beforePosition_;
    QString after_;
    int afterPosition_;
    std::function<void(const QString&, int)> apply_;
    // QUndoStack::push calls redo at once; this marks that first call.
    bool first_ = true;
};

}  // namespace

std::string EditCommandName(const std::string& command, int uiLanguage) {
    for (const CommandName& name : kCommandNames) {
        if (command == name.command) return uiLanguage == client::kUILanguageJapanese ? name.japanese : name.english;
    }
    // An unknown command has no name, and the menu then shows just the verb.
    return {};
}

// English puts the verb first, as in "&Undo Typing"; Japanese puts the command name first, joined
// by a particle that is dropped when there is no name. The shortcut after the tab must match the
// keys handled in keyPressEvent.
std::string UndoMenuText(const std::string& commandName, bool redo, int uiLanguage) {
    std::string text;
    if (uiLanguage == client::kUILanguageJapanese) {
        text = commandName;
        if (!commandName.empty()) text += "を";
        text += redo ? "繰り返す " : "元に戻す ";
        text += redo ? "(&D)" : "(&U)";
    } else {
        text = std::string(redo ? "Re&do " : "&Undo ") + commandName;
    }
    text += redo ? "\tCtrl+R" : "\tCtrl+Z";
    if (text.size() > kMaximumMenuTextBytes) text.resize(kMaximumMenuTextBytes);
    return text;
}

void EditText_Led::SetRejectionReporter(std::function<void(std::uint32_t)> reporter) {
    RejectionReporter() = std::move(reporter);
}

EditText_Led::EditText_Led(bool singleLine, QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    setUndoRedoEnabled(false);  // the view keeps its own steps
    // QUndoStack accepts a limit only while it is empty, so it is set here.
    undo_.setUndoLimit(kUndoLevels);
    singleLine_ = singleLine;
    // SetSingleLine can withdraw the permission for line breaks but does not grant it, so the
    // starting value is set here.
    lineBreaksAllowed_ = !singleLine;
    controlCharactersAllowed_ = false;
    SetSingleLine(singleLine);
}

// The text is taken as it is: line breaks and control characters are not refused, and no undo step
// is made.
void EditText_Led::SetText(const std::u16string& text) {
    restoring_ = true;
    setPlainText(QString::fromStdU16String(text));
    restoring_ = false;
}

// The range runs from from up to but not including to, in UTF-16 units, and is cut to the text.
// With "abc", -2 to 10 gives "abc", while 5 to 9 becomes 5 to 3 and gives an empty string; hence
// the second test.
std::u16string EditText_Led::GetText(int from, int to) const {
    if (from >= to) return {};
    const QString text = toPlainText();
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(text.size()));
    if (from >= to) return {};
    return text.mid(from, to - from).toStdU16String();
}

client::LogFontA EditText_Led::FontForLanguage(const std::u16string& language) const {
    client::LogFontA font = client::GetSharedFontForLanguage(language, true);
    font.lfWidth = 0;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfCharSet = 1;  // DEFAULT_CHARSET
    font.lfOutPrecision = 0;
    font.lfClipPrecision = 0;
    font.lfQuality = 0;
    font.lfPitchAndFamily = 0;
    // The size is capped in points and turned back into pixels, so the height comes out negative,
    // meaning character height: 12 points at 96 dpi give -16.
    const int points = std::min<int>(client::FontPointSize(font), kMaximumPointSize);
    font.lfHeight = MulDiv(-points, client::CurrentFontCatalog().LogPixelsY(), 72);
    return font;
}

void EditText_Led::SetLanguage(const std::u16string& language) {
    language_ = language;
    const QFont font = client::QFontFromLogFont(FontForLanguage(language));
    setFont(font);
    // The document has a default font of its own, set along with the widget's.
    document()->setDefaultFont(font);
}

void EditText_Led::SetLanguageA(const std::string& language) { SetLanguage(ToWide(language, CP_ACP)); }

std::string EditText_Led::Language() const {
    // Until a language is set, the user-interface language stands in.
    if (!language_.empty()) return ToNarrow(language_, CP_ACP);
    return client::CurrentUILanguage() == client::kUILanguageJapanese ? "Japanese" : "English";
}

void EditText_Led::SetSingleLine(bool singleLine) {
    singleLine_ = singleLine;
    if (singleLine) lineBreaksAllowed_ = false;
    setLineWrapMode(singleLine ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(singleLine ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The line is centred by a top margin on the viewport. In multi-line mode the rectangle comes
    // back unchanged, so its top of 0 clears the margin.
    const QRect centred = CentreSingleLine(QRect(0, 0, width(), height()));
    setViewportMargins(0, centred.top(), 0, 0);
}

// Throws at the first character refused. Line breaks depend on their own flag; other characters
// below 32, the tab included, depend on the control character flag.
void EditText_Led::CheckInsertedText(const std::u16string& text) const {
    for (char16_t c : text) {
        const bool lineBreak = c == u'\r' || c == u'\n';
        if (!controlCharactersAllowed_ && c < 32 && !lineBreak) throw client::InvalidCharacterEnteredException{c};
        if (!lineBreaksAllowed_ && lineBreak) throw client::InvalidCharacterEnteredException{c};
    }
}

QRect EditText_Led::CentreSingleLine(const QRect& rect) const {
    // Areas of 100 pixels or more are left alone, as are those no higher than a row. In between
    // the spare height is halved: 40 pixels with a 16 pixel row move the top down by 12.
    if (!singleLine_ || rect.height() >= 100) return rect;
    QRect centred = rect;
    const int row = fontMetrics().lineSpacing();
    if (rect.height() > row) centred.setTop(rect.top() + (rect.height() - row) / 2);
    return centred;
}

bool EditText_Led::IsEditable() const { return isEnabled() && !isReadOnly(); }

bool EditText_Led::IsCommandEnabled(int command) const {
    const bool selection = textCursor().hasSelection();
    switch (command) {
        case ID_EDIT_CUT:
        case ID_EDIT_CLEAR:
            return IsEditable() && selection;
        // Copying needs a selection but not an editable view.
        case ID_EDIT_COPY:
            return selection;
        case ID_EDIT_PASTE:
            return IsEditable() && canPaste();
        case ID_EDIT_SELECT_ALL: {
            const int length = static_cast<int>(toPlainText().size());
            const QTextCursor cursor = textCursor();
            // Select All is off for an empty text and when everything is already selected.
            return length > 0 && !(cursor.selectionStart() == 0 && cursor.selectionEnd() == length);
        }
        case ID_EDIT_UNDO:
            return IsEditable() && undo_.canUndo();
        case ID_EDIT_REDO:
            return IsEditable() && undo_.canRedo();
        default:
            return false;
    }
}

std::string EditText_Led::UndoRedoText(bool redo) const {
    const QString name = redo ? undo_.redoText() : undo_.undoText();
    return UndoMenuText(name.toStdString(), redo, client::CurrentUILanguage());
}

void EditText_Led::OnCommand(int command) {
    // Shortcuts arrive here without a menu having checked them, so the test is made again.
    if (!IsCommandEnabled(command)) return;
    switch (command) {
        case ID_EDIT_CUT:
            Edit("cut", [this] { cut(); });
            break;
        case ID_EDIT_COPY:
            copy();
            break;
        case ID_EDIT_PASTE:
            paste();  // through insertFromMimeData
            break;
        case ID_EDIT_CLEAR:
            Edit("clear", [this] { textCursor().removeSelectedText(); });
            break;
        case ID_EDIT_SELECT_ALL:
            selectAll();
            break;
        case ID_EDIT_UNDO:
        case ID_EDIT_REDO:
            if (command == ID_EDIT_UNDO) {
                undo_.undo();
            } else {
                undo_.redo();
            }
            emit changed();
            break;
        default:
            break;
    }
}

bool EditText_Led::InsertText(const std::u16string& text, const std::string& command) {
    try {
        // The whole text is checked before any of it goes in, so a refused character leaves the
        // document untouched.
        CheckInsertedText(text);
    } catch (const client::InvalidCharacterEnteredException& rejected) {
        ReportRejected(rejected.character);
        return false;
    }
    Edit(command, [&] { textCursor().insertText(QString::fromStdU16String(text)); });
    return true;
}

// The change runs in any case, but a step is pushed only when the text differs and nothing is
// being restored; Backspace at the start of the text leaves no step. A step keeps the full text
// before and after, so the change itself need not be understood. The stack takes ownership of the
// pushed step.
void EditText_Led::Edit(const std::string& command, const std::function<void()>& change) {
    const QString before = toPlainText();
    const int beforePosition = textCursor().position();
    change();
    const QString after = toPlainText();
    if (restoring_ || before == after) return;
    const QString name = QString::fromStdString(EditCommandName(command, client::CurrentUILanguage()));
    undo_.push(new EditStep(*this, name, command == "typing", before, beforePosition, after, textCursor().position(),
                            [this](const QString& text, int position) { ApplyState(text, position); }));
}

// setPlainText puts the cursor back to the start, so the position is set afterwards, cut to the
// length of the text.
void EditText_Led::ApplyState(const QString& text, int position) {
    restoring_ = true;
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(position, static_cast<int>(text.size())));
    setTextCursor(cursor);
    restoring_ = false;
}

void EditText_Led::keyPressEvent(QKeyEvent* event) {
    // Qt's own undo is switched off, so the undo keys have to be caught before the base class sees
    // them.
    if (event->matches(QKeySequence::Undo) ||
        (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Z)) {
        OnCommand(ID_EDIT_UNDO);
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_R) {
        OnCommand(ID_EDIT_REDO);
        return;
    }
    if (event->matches(QKeySequence::Cut)) return OnCommand(ID_EDIT_CUT);
    if (event->matches(QKeySequence::Paste)) return OnCommand(ID_EDIT_PASTE);
    if (event->matches(QKeySequence::SelectAll)) return OnCommand(ID_EDIT_SELECT_ALL);
    std::u16string typed = event->text().toStdU16String();
    // Return is checked as a line break and so refused where breaks are not allowed; typed serves
    // the check, while the base class does the inserting.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = u"\r";
    // These keys can carry a control character as their text, which the check below would refuse,
    // so they are handled first.
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
        if (IsEditable()) Edit("clear", [&] { QTextEdit::keyPressEvent(event); });
        return;
    }
    // Text with a modifier other than Shift or the keypad counts as a shortcut and goes to the
    // base class, Ctrl+C for example.
    if (!typed.empty() && (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        if (!IsEditable()) return;
        try {
            CheckInsertedText(typed);
        } catch (const client::InvalidCharacterEnteredException& rejected) {
            ReportRejected(rejected.character);
            return;
        }
        Edit("typing", [&] { QTextEdit::keyPressEvent(event); });
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool EditText_Led::canInsertFromMimeData(const QMimeData* source) const { return source && source->hasText(); }

// Qt calls this for a paste. The text goes in whole or not at all: one line break refuses all of
// it where breaks are not allowed.
void EditText_Led::insertFromMimeData(const QMimeData* source) {
    if (!source || !source->hasText()) return;
    InsertText(source->text().toStdU16String(), "paste");
}

// Copies carry plain text alone, without the sample's font. The caller takes over the returned
// object.
QMimeData* EditText_Led::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(textCursor().selection().toPlainText());
    return data;
}

}  // namespace mv::options
