/*
 * Builds the editor window and turns user actions into numbered commands. Menus, keys, toolbar
 * buttons and the fields' command sinks lead to OnCommand, which refreshes the enable state, drops
 * a disabled command and then calls the document, a field, the toolbar or another component. Text
 * flows both ways: Fill writes the document's current record into the fields, and FieldEdited
 * writes the fields back, with filling_ keeping the first from setting off the second. A close by
 * the user takes two passes through closeEvent, told apart by closeWithoutAsking_.
 */
#include "examples/editor/program/editor_main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "examples/applet/applet_reporter.h"
#include "examples/editor/editor_report.h"
#include "examples/applet/example_text.h"
#include "examples/editor/frame_settings.h"
#include "examples/editor/program/editor_about_dialog.h"
#include "examples/editor/program/editor_dialogs.h"
#include "examples/editor/program/editor_form_view.h"
#include "examples/editor/program/editor_menus.h"
#include "examples/editor/program/editor_strings.h"
#include "examples/editor/program/editor_tool_bar.h"
#include "examples/applet/qt/input_refresh.h"
#include "examples/applet/qt/key_locks.h"

namespace mv::examples {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The modal-dialog flag for as long as a dialog runs.
class ModalDialogFlag {
public:
    explicit ModalDialogFlag(CPiloExampleEditorApp& app) : app_(app) { app_.SetModalDialog(true); }
    ~ModalDialogFlag() { app_.SetModalDialog(false); }
    // Copying is barred because a copy's destructor would clear the flag while the dialog still
    // runs.
    ModalDialogFlag(const ModalDialogFlag&) = delete;
    ModalDialogFlag& operator=(const ModalDialogFlag&) = delete;

private:
    CPiloExampleEditorApp& app_;
};

// Per field: byte limit, input method open on focus.
struct FieldSetting {
    long limit;
    bool inputMethod;
};
// Indexed like fields_: Japanese title, Japanese text, English title, English text, memo. A change
// of the field order has to be made here and in kFontField too.
constexpr FieldSetting kFieldSettings[5] = {{64, true}, {2048, true}, {64, false}, {2048, false}, {1024, true}};
constexpr const char* kFontSections[3] = {"FontJpn", "FontEng", "FontMemo"};
// The field of each font kind.
constexpr int kFontField[3] = {1, 3, 4};

// The prompt of a command: the first line of its string.
QString Prompt(UINT command) {
    // A string without a line break is used whole.
    const QString text = EditorString(command);
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    return lineBreak < 0 ? text : text.left(lineBreak);
}

// The form's face: the Japanese faces of the original forms, then the CJK
// face this system has.
QFont FormFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(9);
    return font;
}

// Starts from the form's font and changes only what dwMask marks as set, so a format with an empty
// mask gives the plain form font. yHeight is in twentieths of a point: 210 becomes 10.5 points.
// The second family stays as the fallback when the stored face is not installed.
QFont FieldFont(const applet::CharFormat& format) {
    QFont font = FormFont();
    if (format.dwMask & applet::CFM_FACE)
        font.setFamilies({QString::fromUtf8(format.szFaceName), QStringLiteral("Noto Sans CJK JP")});
    if (format.dwMask & applet::CFM_SIZE && format.yHeight > 0) font.setPointSizeF(format.yHeight / 20.0);
    if (format.dwMask & applet::CFM_BOLD)
        font.setWeight((format.dwEffects & applet::CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (format.dwMask & applet::CFM_ITALIC) font.setItalic((format.dwEffects & applet::CFE_ITALIC) != 0);
    return font;
}

}  // namespace

// For the text "Abc" and the shortcut code 65 the result is "Abc(&A)...", where the ampersand
// makes A the menu mnemonic. A shortcut of 0 gives "Abc...".
QString DictionaryMenuText(const ComponentEntry& entry) {
    const QString text = QString::fromStdString(entry.Text);
    if (entry.ShortCut == 0) return text + QStringLiteral("...");
    return QStringLiteral("%1(&%2)...").arg(text, QChar(static_cast<char16_t>(entry.ShortCut & 0xFFFF)));
}

// The order of the steps matters. The menus and keys create the actions first, then the form and
// the bars are built, and only then can the dictionary items be named and the state be computed.
// UpdateCommands does nothing until CreateBars has set toolBar_, so signals raised while the form
// is being built do no harm.
EditorMainFrame::EditorMainFrame(CPiloExampleEditorApp& app, ComponentHandOver* handOver)
    : app_(app),
      doc_(std::make_unique<CPiloExampleEditorDoc>(*this, app.ProductType())),
      handOver_(handOver ? handOver : &comHandOver_) {
    for (int kind = 0; kind < 3; ++kind) fonts_[kind] = std::make_unique<applet::FontSettings>(kEditorSettingsKey);
    LoadEditorMenuBar(menuBar(), [this](UINT command, const QString& text) { return MakeAction(command, text); });
    // Commands with keys only.
    for (UINT command : EditorAcceleratorCommands()) MakeAction(command, QString());
    // Shortcuts are set once the menus and the key-only commands have their actions. Adding each
    // action to the window as well keeps its keys working when no menu holds it.
    for (auto& [command, action] : actions_) {
        const QList<QKeySequence> keys = EditorShortcuts(command);
        if (!keys.isEmpty()) action->setShortcuts(keys);
        addAction(action);
    }
    // Every menu asks for the enable state before it shows.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    CreateForm();
    CreateBars();
    FillDictionaryItems();
    // Without a speech agent the fifth menu (音声) goes.
    if (!app_.SpeechAgent() && menuBar()->actions().size() > 4) menuBar()->removeAction(menuBar()->actions()[4]);
    setWindowTitle(EditorString(IDS_EDITOR_CAPTION));
    setMinimumSize(280, 460);
    // Where the user left it, kept on the work area.
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // FrameRect takes an exclusive right and bottom edge, while QRect::right() is one less than
    // left plus width. An area at 0 with width 1920 therefore gives 1920 here, not 1919.
    const FrameRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    const FrameRect placed =
        PlaceFrame(work, app.ProductType(), app.ProductType() == 1 ? std::nullopt : ReadWindowPos());
    // The exclusive edges turn back into a size by plain subtraction.
    setGeometry(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    // The end of the login stores the rectangle too.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SaveSettingsOnce(); });
    // The toolbar and the status bar follow the state after each input, as
    // the menus do before they show.
    new applet::InputRefresh(
        [this] {
            UpdateCommands();
            UpdateLockIndicators();
        },
        this);
    UpdateCommands();
    UpdateLockIndicators();
}

EditorMainFrame::~EditorMainFrame() = default;

// Keeps one action per command. A second call for the same command returns the first action and
// ignores the new text, so a command found both in a menu and among the keys shares its enable
// state, check mark and shortcuts.
QAction* EditorMainFrame::MakeAction(UINT command, const QString& text) {
    auto found = actions_.find(command);
    if (found != actions_.end()) return found->second;
    auto* action = new QAction(text, this);
    action->setData(command);
    action->setStatusTip(Prompt(command));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    // Qt flips a checkable action by itself when it is triggered. UpdateCommands at the end of
    // OnCommand then sets the mark from the real state, so the flip does not last.
    const bool checkable = (command >= ID_DICTIONARY_FIRST && command <= ID_DICTIONARY_LAST) ||
                           command == ID_VIEW_TOOLBAR || command == ID_VIEW_STATUS_BAR ||
                           command == ID_TOOLBAR_SHOW_LABEL;
    action->setCheckable(checkable);
    actions_.emplace(command, action);
    return action;
}

QAction* EditorMainFrame::Action(UINT command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

// Finds the labels and fields by their control numbers: 1020 to 1022 are the three place labels
// and 1009 to 1013 the five fields, so number 1012 is fields_[3], the English text.
void EditorMainFrame::CreateForm() {
    view_ = new CPiloExampleEditorView(FormFont());
    for (int i = 0; i < 3; ++i) lines_[i] = view_->Value(1020 + i);
    for (int i = 0; i < 5; ++i) {
        const FieldSetting& f = kFieldSettings[i];
        fields_[i] = view_->Field(1009 + i);
        fields_[i]->SetTextLimit(f.limit);
        fields_[i]->SetInputMethodSwitch(inputMethod_);
        // The sink carries two kinds of message: command 0 means that the field got the focus, and
        // other numbers are commands to run.
        fields_[i]->SetCommandSink([this, i](UINT command) {
            if (command == 0) {
                FieldFocused(i);
            } else {
                OnCommand(command);
            }
        });
        // This signal also comes when Fill sets the text, which is why FieldEdited checks
        // filling_.
        connect(fields_[i], &QPlainTextEdit::textChanged, this, [this] { FieldEdited(); });
        // Keys act at once: the state follows every selection change too.
        connect(fields_[i], &QPlainTextEdit::selectionChanged, this, [this] { UpdateCommands(); });
    }
    setCentralWidget(view_);
    LoadFieldFonts();
}

// Applies the stored font of each kind to its field: kind 0 goes to fields_[1], 1 to fields_[3]
// and 2 to fields_[4]. The two title fields keep the form's font.
void EditorMainFrame::LoadFieldFonts() {
    for (int kind = 0; kind < 3; ++kind) {
        applet::CharFormat format;
        fonts_[kind]->GetCharFormat(format, kFontSections[kind]);
        fields_[kFontField[kind]]->setFont(FieldFont(format));
    }
}

// Once toolBar_ is set, UpdateCommands takes effect, so the form's fields, which CommandEnabled
// reads, have to exist before this runs.
void EditorMainFrame::CreateBars() {
    toolBar_ = new CEditorToolBar(this);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    toolBar_->LoadEditorToolBar(app_.Components().GroupCount(kDictionaryGroup));
    toolBar_->SetShowLabel(true);
    toolBar_->RestoreBarState(kToolBarStateKey);
    toolBar_->SetDropDownFiller([this](QMenu* menu) { FillDictionaryDropDown(menu); });
    connect(toolBar_, &QToolBar::actionTriggered, this, [this](QAction* action) {
        // A button carries its command number in its data. An action without data is not a command
        // and is passed over.
        if (action->data().isValid()) OnCommand(action->data().toUInt());
    });
    // The status bar: prompts, then caps lock and num lock.
    applet::AddLockIndicators(statusBar(), locks_);
}

// Matches the eight command numbers 33009 to 33016 with the dictionaries by position: 33011 is
// entry 2, the third one. With three dictionaries, 33012 to 33016 are hidden. Entries past the
// eighth get no item.
void EditorMainFrame::FillDictionaryItems() {
    const auto& dictionaries = app_.Components().Group(kDictionaryGroup);
    for (UINT command = ID_DICTIONARY_FIRST; command <= ID_DICTIONARY_LAST; ++command) {
        QAction* item = Action(command);
        if (!item) continue;
        const std::size_t n = command - ID_DICTIONARY_FIRST;
        if (n < dictionaries.size()) {
            item->setText(DictionaryMenuText(dictionaries[n]));
        } else {
            // No such dictionary: the item goes from every menu.
            item->setVisible(false);
        }
    }
}

// Refills the menu with the window's existing actions, so names, hidden items and check marks
// match the menu bar. clear() does not delete these actions, because they belong to the window and
// not to the menu.
void EditorMainFrame::FillDictionaryDropDown(QMenu* menu) {
    menu->clear();
    LoadEditorPopupMenu(kEditorDictionaryMenu, menu,
                        [this](UINT command, const QString&) { return Action(command); });
    UpdateCommands();
}

// Opens the menu just below the button, or at the window's top left corner when the toolbar has no
// such button. popup() returns at once and does not wait for a choice.
void EditorMainFrame::ShowDictionaryDropDown() {
    QWidget* button = toolBar_->ButtonOf(ID_LOOK_UP_DICTIONARY);
    QMenu* menu = toolBar_->DropDownMenu();
    const QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, 0));
    menu->popup(at);
}

// Null goes back to the frame's own switch. The frame does not own the switch passed in and keeps
// using the pointer, so it has to stay valid until it is replaced or the frame is gone.
void EditorMainFrame::SetInputMethodSwitch(InputMethodSwitch* inputMethod) {
    inputMethod_ = inputMethod ? inputMethod : &qtInputMethod_;
    for (ExampleEditCtrl* field : fields_) field->SetInputMethodSwitch(inputMethod_);
}

// The only place that changes active_. Nothing resets it when the focus leaves, so a click on a
// menu or the toolbar still acts on the field used last.
void EditorMainFrame::FieldFocused(int index) {
    active_ = index;
    inputMethod_->SetOpen(fields_[index], kFieldSettings[index].inputMethod);
    UpdateCommands();
}

// Qt marks paragraph breaks in selected text with U+2029, and receivers get a plain line feed
// instead. Without an active field or a selection the result is empty.
std::u16string EditorMainFrame::ActiveSelection() const {
    const ExampleEditCtrl* field = ActiveField();
    if (!field) return {};
    QString text = field->textCursor().selectedText();
    text.replace(QChar(0x2029), QChar('\n'));
    return text.toStdU16String();
}

// Decides from the current fields, document and components alone and changes nothing. The Japanese
// and English tests look at the two text fields, so an example with only titles or a memo has
// nothing to copy or export.
bool EditorMainFrame::CommandEnabled(UINT command) const {
    const ExampleEditCtrl* field = ActiveField();
    const bool selection = field && field->textCursor().hasSelection();
    const bool japanese = !fields_[1]->document()->isEmpty();
    const bool english = !fields_[3]->document()->isEmpty();
    switch (command) {
        case ID_EXPORT_JAPANESE:
        case ID_COPY_JAPANESE:
            return japanese;
        case ID_EXPORT_ENGLISH:
        case ID_COPY_ENGLISH:
            return english;
        case ID_EXPORT_BOTH:
        case ID_COPY_BOTH:
            return japanese && english;
        // Overwriting needs a pending change as well, while saving as new asks only the document's
        // CanSave.
        case ID_FILE_OVERWRITE:
            return doc_->CanOverwrite() && doc_->IsModified();
        case ID_FILE_SAVE_NEW:
            return doc_->CanSave();
        case ID_SEND_TO_POPUP:
            // The memo is left out, in line with the range check in SendSelectionToPopup.
            return selection && active_ != 4;
        case ID_LOOK_UP_DICTIONARY:
            return app_.Components().GroupCount(kDictionaryGroup) > 0;
        case ID_SPEAK:
            return selection;
        case ID_EDIT_CUT:
            return field && field->CanCut();
        case ID_EDIT_COPY:
            return field && field->CanCopy();
        case ID_EDIT_PASTE:
            return field && field->canPaste();
        case ID_EDIT_CLEAR:
            return field != nullptr;
        case ID_EDIT_SELECT_ALL:
            return field && field->HasText();
        case ID_EDIT_UNDO:
            return field && field->document()->isUndoAvailable();
        // A command without a rule of its own counts as enabled, numbers unknown to this switch
        // included.
        default:
            return true;
    }
}

// Sets the state of the window's actions and then of the toolbar's. At most one dictionary is
// checked, and none is when SelDict() lies outside 0 to 7.
void EditorMainFrame::UpdateCommands() {
    if (!toolBar_) return;  // still being built
    for (auto& [command, action] : actions_) action->setEnabled(CommandEnabled(command));
    for (UINT command = ID_DICTIONARY_FIRST; command <= ID_DICTIONARY_LAST; ++command)
        if (QAction* item = Action(command))
            item->setChecked(static_cast<LONG>(command - ID_DICTIONARY_FIRST) == app_.SelDict());
    if (QAction* item = Action(ID_VIEW_TOOLBAR)) item->setChecked(toolBar_->isVisible());
    if (QAction* item = Action(ID_VIEW_STATUS_BAR)) item->setChecked(statusBar()->isVisible());
    if (QAction* item = Action(ID_TOOLBAR_SHOW_LABEL)) item->setChecked(toolBar_->IsShowLabel());
    for (QAction* action : toolBar_->actions())
        if (!action->isSeparator()) action->setEnabled(CommandEnabled(action->data().toUInt()));
}

void EditorMainFrame::UpdateLockIndicators() {
    applet::UpdateLockIndicators(locks_);
}

std::string EditorMainFrame::FieldText(int index) const {
    std::string bytes;
    FieldBytes(fields_[index]->toPlainText().toStdU16String(), bytes);
    return bytes;
}

// A side that is not wanted is passed as an empty string. The clipboard takes ownership of the
// data object.
void EditorMainFrame::CopyTexts(bool japanese, bool english) {
    QApplication::clipboard()->setMimeData(
        CreateExampleMimeData(japanese ? FieldText(1) : std::string(), english ? FieldText(3) : std::string()));
}

void EditorMainFrame::ExportTexts(bool japanese, bool english) {
    exporter_.ExportExampleText(this, japanese ? FieldText(1) : std::string(), english ? FieldText(3) : std::string());
}

// Checks only that a field is active. Whether the command fits the field's state was settled by
// the enable test in OnCommand.
void EditorMainFrame::RunFieldCommand(UINT command) {
    ExampleEditCtrl* field = ActiveField();
    if (!field) return;
    switch (command) {
        case ID_EDIT_CUT:
            field->cut();
            break;
        case ID_EDIT_COPY:
            field->copy();
            break;
        case ID_EDIT_PASTE:
            field->PasteText();
            break;
        case ID_EDIT_CLEAR:
            field->ClearSelection();
            break;
        case ID_EDIT_SELECT_ALL:
            field->selectAll();
            break;
        case ID_EDIT_UNDO:
            field->undo();
            break;
        default:
            break;
    }
}

// Uses the first component of the group only, and does nothing when there is none or when the memo
// or no field is active.
void EditorMainFrame::SendSelectionToPopup() {
    if (active_ < 0 || active_ > 3) return;
    const auto& popups = app_.Components().Group(kPopupTranslationGroup);
    if (popups.empty()) return;
    handOver_->Deliver(popups.front().ProgID, popups.front().Option, ActiveSelection());
}

// The index is checked before it is stored, so a bad one leaves the previous choice alone. A good
// one becomes the selected dictionary, which the plain look-up command uses next time and which
// gets the check mark.
void EditorMainFrame::LookUpInDictionary(int index) {
    const auto& dictionaries = app_.Components().Group(kDictionaryGroup);
    if (index < 0 || static_cast<std::size_t>(index) >= dictionaries.size()) return;
    app_.SetSelDict(index);
    const ComponentEntry& entry = dictionaries[static_cast<std::size_t>(index)];
    handOver_->Deliver(entry.ProgID, entry.Option, ActiveSelection());
}

void EditorMainFrame::ChangeFieldFont(int kind) {
    if (kind < 0 || kind > 2) return;
    applet::CharFormat format;
    bool chosen = false;
    {
        // The inner block ends the modal state as soon as the font dialog closes, before anything
        // is saved or applied.
        ModalDialogFlag flag(app_);
        chosen = fonts_[kind]->ChooseFontForCharFormat(format);
    }
    // A cancelled dialog leaves both the stored font and the field as they were.
    if (!chosen) return;
    fonts_[kind]->Save();
    format.bPitchAndFamily = 1;
    fields_[kFontField[kind]]->setFont(FieldFont(format));
}

// The state is refreshed first because a shortcut can arrive after a change that the actions do
// not show yet. A command that has no action passes the test and runs, which lets internal numbers
// use the same path.
void EditorMainFrame::OnCommand(UINT command) {
    UpdateCommands();
    if (QAction* action = Action(command); action && !action->isEnabled()) return;
    switch (command) {
        case ID_NEW_DATA_SENT:
            doc_->OnNewDataSent();
            break;
        case ID_EXAMPLE_NEW:
            // A modified example is replaced only if QuerySaveChanges returns true. An unmodified
            // one goes without a question.
            if (doc_->IsModified() && !doc_->QuerySaveChanges(IDS_SAVE_BEFORE_NEW, IDS_DISCARD_FOR_NEW)) break;
            doc_->NewExample();
            break;
        case ID_EXAMPLE_CLOSE:
            CloseEditor();
            break;
        case ID_FILE_OVERWRITE:
            doc_->SaveExample(true);
            break;
        case ID_FILE_SAVE_NEW:
            doc_->SaveExample(false);
            break;
        case ID_APP_ABOUT:
            ShowAboutBox();
            break;
        case ID_HELP_FINDER:
            app_.ShowHelp(nullptr);
            break;
        case ID_COPY_JAPANESE:
        case ID_COPY_ENGLISH:
        case ID_COPY_BOTH:
            // Each side is on unless the other one alone was asked for: ID_COPY_ENGLISH gives
            // false and true, ID_COPY_BOTH gives true and true. The export below works the same
            // way.
            CopyTexts(command != ID_COPY_ENGLISH, command != ID_COPY_JAPANESE);
            break;
        case ID_EXPORT_JAPANESE:
        case ID_EXPORT_ENGLISH:
        case ID_EXPORT_BOTH:
            ExportTexts(command != ID_EXPORT_ENGLISH, command != ID_EXPORT_JAPANESE);
            break;
        case ID_SEND_TO_POPUP:
            SendSelectionToPopup();
            break;
        case ID_LOOK_UP_DICTIONARY:
            // Tested here once more because the check at the top looks only at commands that have
            // an action in actions_.
            if (CommandEnabled(command)) LookUpInDictionary(app_.SelDict());
            break;
        case ID_GRAMMAR_HELP:
        case ID_MAIL_GUIDE:
            // Both commands open the same component and differ only in the option, 1 for the
            // grammar help and 0 for the mail guide.
            handOver_->Deliver(kGrammarHelpProgID, command == ID_GRAMMAR_HELP ? 1 : 0, u"");
            break;
        case ID_SPEAK:
            if (const std::u16string text = ActiveSelection(); !text.empty()) SpeakText(app_.SpeechAgent(), text);
            break;
        case ID_SPEAK_STOP:
        case ID_SPEAK_SETTINGS:
            if (IAppletInterface* agent = app_.SpeechAgent())
                agent->Command(command == ID_SPEAK_STOP ? kSpeakStop : kSpeakSettings, nullptr);
            break;
        case ID_FONT_JAPANESE:
        case ID_FONT_ENGLISH:
        case ID_FONT_MEMO:
            // The subtraction relies on the three font commands being consecutive in the order
            // Japanese, English, memo.
            ChangeFieldFont(static_cast<int>(command - ID_FONT_JAPANESE));
            break;
        case ID_EDIT_CUT:
        case ID_EDIT_COPY:
        case ID_EDIT_PASTE:
        case ID_EDIT_CLEAR:
        case ID_EDIT_SELECT_ALL:
        case ID_EDIT_UNDO:
            RunFieldCommand(command);
            break;
        case ID_VIEW_TOOLBAR:
            toolBar_->setVisible(!toolBar_->isVisible());
            break;
        case ID_VIEW_STATUS_BAR:
            statusBar()->setVisible(!statusBar()->isVisible());
            break;
        case ID_TOOLBAR_SHOW_LABEL:
        case ID_TOOLBAR_SHOW_LABEL_MENU:
            toolBar_->ToggleShowLabel();
            break;
        case ID_TOOLBAR_CUSTOMIZE:
        case ID_TOOLBAR_CUSTOMIZE_MENU:
            toolBar_->CustomizeCommand();
            break;
        case ID_TOOLBAR_RESET:
            toolBar_->ResetButtons();
            break;
        default:
            if (command >= ID_DICTIONARY_FIRST && command <= ID_DICTIONARY_LAST)
                LookUpInDictionary(static_cast<int>(command - ID_DICTIONARY_FIRST));
            break;
    }
    // The command may have changed the text, the selected dictionary or the visible bars, so the
    // state is computed again.
    UpdateCommands();
}

void EditorMainFrame::ShowAboutBox() {
    ModalDialogFlag flag(app_);
    CAboutDlg about(this);
    about.exec();
}

// The hint limits what is rewritten: kHintCategories touches only the three place labels,
// kHintMemo only the memo, and kHintWholeExample everything. Fields outside the hint keep their
// text, cursor and undo history, which setPlainText would reset.
void EditorMainFrame::Fill(int hint) {
    const ExampleRecord* e = doc_->Current();
    // Each setPlainText below raises textChanged at once. Without this flag the first one would
    // mark the document modified and write the still unfilled fields over its record.
    filling_ = true;
    if (e && (hint == kHintWholeExample || hint == kHintCategories)) {
        lines_[0]->setText(Text(e->DB));
        lines_[1]->setText(Text(e->MainCategory));
        lines_[2]->setText(Text(e->SubCategory));
    }
    if (e && hint == kHintWholeExample) {
        fields_[0]->setPlainText(Text(e->TitleJ));
        fields_[1]->setPlainText(Text(e->TextJ));
        fields_[2]->setPlainText(Text(e->TitleE));
        fields_[3]->setPlainText(Text(e->TextE));
    }
    if (e && (hint == kHintWholeExample || hint == kHintMemo)) fields_[4]->setPlainText(Text(e->Memo));
    filling_ = false;
    // Reports what the fields hold after filling, not what the record holds, as "shown" followed
    // by the five texts in field order, each after a tab.
    if (e && hint == kHintWholeExample) {
        std::string shown = "shown";
        for (const ExampleEditCtrl* field : fields_) shown += "\t" + Utf8(field->toPlainText());
        ReportEditorEvent(shown);
    }
    UpdateCommands();
}

// Any edit sends all the texts to the document, not just the changed field. Without a current
// record there is nothing to write to, and the edit is ignored.
void EditorMainFrame::FieldEdited() {
    if (filling_ || !doc_->Current()) return;
    doc_->SetModifiedFlag(true);
    // The arguments pair the titles before the texts, so the fields go in the order 0, 2, 1, 3, 4.
    doc_->SetExampleTexts(Utf8(lines_[0]->text()), Utf8(lines_[1]->text()), Utf8(lines_[2]->text()),
                          Utf8(fields_[0]->toPlainText()), Utf8(fields_[2]->toPlainText()),
                          Utf8(fields_[1]->toPlainText()), Utf8(fields_[3]->toPlainText()),
                          Utf8(fields_[4]->toPlainText()));
    UpdateCommands();
}

// Returns at once. The command runs later from the event loop of the window's thread, and is
// dropped if the window is destroyed before that.
void EditorMainFrame::PostNewDataSent() {
    QMetaObject::invokeMethod(this, [this] { OnCommand(ID_NEW_DATA_SENT); }, Qt::QueuedConnection);
}

// The dialogs are looked up when the notice is delivered, not when it is posted, so one that has
// closed in between is skipped. Their exec() runs an event loop, which lets the notice arrive
// while they are open.
void EditorMainFrame::PostDeletionNotice() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (saveNewDialog_) saveNewDialog_->OnDeleteNotice();
            if (saveQueryDialog_) saveQueryDialog_->OnDeleteNotice();
        },
        Qt::QueuedConnection);
}

void EditorMainFrame::UpdateAllViews(int hint) { Fill(hint); }

// Returns the dialog's choice, or 0 when it was cancelled. The pointer is set only while exec()
// runs, so that a deletion notice can reach the dialog.
int EditorMainFrame::RunSaveQuery(UINT messageId, bool overwriteAllowed) {
    ModalDialogFlag flag(app_);
    CSaveQueryDlg dialog(this);
    dialog.SetMessage(messageId);
    dialog.SetOverwriteAllowed(overwriteAllowed);
    saveQueryDialog_ = &dialog;
    const int result = dialog.exec();
    saveQueryDialog_ = nullptr;
    return result == QDialog::Accepted ? dialog.Chosen() : 0;
}

// Any answer other than No counts as consent to discard.
bool EditorMainFrame::AskDiscard(UINT messageId) {
    ModalDialogFlag flag(app_);
    return applet::ShowAppletMessage(Utf8(EditorString(messageId)), Utf8(EditorString(IDS_EDITOR_CAPTION)),
                                     applet::MB_YESNO | applet::MB_ICONQUESTION) != applet::IDNO;
}

// The choice is written only when the dialog is accepted. On false the caller's value is
// unchanged.
bool EditorMainFrame::RunSaveNewDialog(CEWExmEngineHelper& engine, CPiloExampleEditorCallbackHelper& callback,
                                       const SaveNewChoice& presets, SaveNewChoice& choice) {
    ModalDialogFlag flag(app_);
    CSaveNewExampleDlg dialog(this);
    dialog.Setup(engine, callback, presets);
    saveNewDialog_ = &dialog;
    const int result = dialog.exec();
    saveNewDialog_ = nullptr;
    if (result != QDialog::Accepted) return false;
    choice = dialog.GetResult();
    return true;
}

void EditorMainFrame::ShowEngineSaveError(const std::string& text) {
    applet::ShowAppletMessage(text, Utf8(EditorString(IDS_EDITOR_CAPTION)), applet::MB_ICONWARNING);
}

// Runs at the end of the login or at the close, whichever comes first, and later calls do nothing.
void EditorMainFrame::SaveSettingsOnce() {
    if (settingsSaved_) return;
    settingsSaved_ = true;
    // A maximized or minimized window stores its normal rectangle, so the next start does not take
    // the full screen or icon size for the user's own. The edges are exclusive again: left 100 and
    // width 640 store 740.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    WriteWindowPos({normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()});
    toolBar_->SaveBarState(kToolBarStateKey);
}

// close() calls closeEvent before it returns, so the flag covers just this one close. The flag is
// written again afterwards, so the frame must not be deleted inside close().
void EditorMainFrame::CloseWithoutAsking() {
    closeWithoutAsking_ = true;
    close();
    closeWithoutAsking_ = false;
}

// The close is queued so that the caller, OnCommand or closeEvent, finishes before the window
// goes. True therefore means that the close is on its way, not that it is done.
bool EditorMainFrame::CloseEditor() {
    if (doc_->IsModified() && !doc_->QuerySaveChanges(IDS_SAVE_BEFORE_EXIT, IDS_DISCARD_FOR_EXIT)) return false;
    QMetaObject::invokeMethod(this, [this] { CloseWithoutAsking(); }, Qt::QueuedConnection);
    return true;
}

// A close from the window manager is ignored in the first pass. If CloseEditor gets consent, its
// queued CloseWithoutAsking brings a second event, which finds the flag set and runs through to
// the end.
void EditorMainFrame::closeEvent(QCloseEvent* event) {
    if (!closeWithoutAsking_) {
        // The window manager's close is the user's: it asks first and
        // closes once the answer allows it.
        event->ignore();
        CloseEditor();
        return;
    }
    // The settings are written while the window and its toolbar still have their final state. The
    // document then lets go of its connections before the application is told that the window
    // closed.
    SaveSettingsOnce();
    doc_->CanCloseFrame();
    doc_->ReleaseConnections();
    event->accept();
    // The window goes; the host builds a new one at the next Show.
    app_.WindowClosed();
}

}  // namespace mv::examples
