#include "examples/editor/program/editor_main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>

#include "examples/applet/applet_reporter.h"
#include "examples/editor/editor_report.h"
#include "examples/editor/frame_settings.h"
#include "examples/editor/program/editor_about_dialog.h"
#include "examples/editor/program/editor_dialogs.h"
#include "examples/editor/example_text.h"
#include "examples/editor/program/editor_strings.h"

namespace mv::examples {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }
QString Text(const std::string& text) { return QString::fromStdString(text); }

// The modal-dialog flag for as long as a dialog runs.
class ModalDialogFlag {
public:
    explicit ModalDialogFlag(CPiloExampleEditorApp& app) : app_(app) { app_.SetModalDialog(true); }
    ~ModalDialogFlag() { app_.SetModalDialog(false); }
    ModalDialogFlag(const ModalDialogFlag&) = delete;
    ModalDialogFlag& operator=(const ModalDialogFlag&) = delete;

private:
    CPiloExampleEditorApp& app_;
};

}  // namespace

EditorMainFrame::EditorMainFrame(CPiloExampleEditorApp& app)
    : app_(app), doc_(std::make_unique<CPiloExampleEditorDoc>(*this, app.ProductType())) {
    setWindowTitle(EditorString(IDS_EDITOR_CAPTION));
    QMenu* file = menuBar()->addMenu(QString::fromUtf8("ファイル(&F)"));
    overwrite_ = file->addAction(QString::fromUtf8("上書き保存(&S)"), this, [this] { OnCommand(ID_FILE_OVERWRITE); });
    overwrite_->setShortcut(QKeySequence("Ctrl+S"));
    saveNew_ = file->addAction(QString::fromUtf8("新規保存(&H)"), this, [this] { OnCommand(ID_FILE_SAVE_NEW); });
    const struct {
        UINT id;
        const char* caption;
        int menu;  // 0 ファイル, 1 編集
    } textCommands[] = {
        {ID_EXPORT_JAPANESE, "和文を書き出し(&J)", 0}, {ID_EXPORT_ENGLISH, "英文を書き出し(&E)", 0},
        {ID_EXPORT_BOTH, "和文、英文を書き出し(&W)", 0}, {ID_COPY_JAPANESE, "和文コピー(&J)", 1},
        {ID_COPY_ENGLISH, "英文コピー(&E)", 1},        {ID_COPY_BOTH, "和英文コピー(&B)", 1},
    };
    QMenu* edit = menuBar()->addMenu(QString::fromUtf8("編集(&E)"));
    file->addSeparator();
    for (int i = 0; i < 6; ++i) {
        const UINT id = textCommands[i].id;
        commands_[i] = (textCommands[i].menu == 0 ? file : edit)
                           ->addAction(QString::fromUtf8(textCommands[i].caption), this, [this, id] { OnCommand(id); });
        commands_[i]->setData(id);
    }
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    connect(edit, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    QMenu* help = menuBar()->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    QAction* helpFinder =
        help->addAction(QString::fromUtf8("トピックの検索(&H)..."), this, [this] { OnCommand(ID_HELP_FINDER); });
    helpFinder->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    help->addAction(QString::fromUtf8("バージョン情報(&A)..."), this, [this] { OnCommand(ID_APP_ABOUT); });

    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    const char* lineLabels[] = {"データベース", "カテゴリ", "サブカテゴリ"};
    for (int i = 0; i < 3; ++i) {
        lines_[i] = new QLineEdit;
        lines_[i]->setReadOnly(true);
        layout->addRow(QString::fromUtf8(lineLabels[i]), lines_[i]);
    }
    // Per field: label, kind, single line, limit, input method open on focus.
    const struct {
        const char* label;
        int kind;
        bool singleLine;
        long limit;
        bool inputMethod;
    } fieldSettings[] = {
        {"和文タイトル", -1, true, 64, true},   {"和文", 0, false, 2048, true}, {"英文タイトル", -1, true, 64, false},
        {"英文", 1, false, 2048, false},        {"メモ", 2, false, 1024, true},
    };
    for (int i = 0; i < 5; ++i) {
        const auto& f = fieldSettings[i];
        fields_[i] = new ExampleEditCtrl(f.kind, f.singleLine);
        fields_[i]->setObjectName(QString("control%1").arg(1009 + i));
        fields_[i]->SetTextLimit(f.limit);
        fields_[i]->SetInputMethodSwitch(&inputMethod_);
        if (f.singleLine) fields_[i]->setFixedHeight(fields_[i]->fontMetrics().height() + 12);
        ExampleEditCtrl* field = fields_[i];
        const bool open = f.inputMethod;
        field->SetCommandSink([this, field, open](UINT command) {
            if (command == 0) inputMethod_.SetOpen(field, open);
        });
        layout->addRow(QString::fromUtf8(f.label), fields_[i]);
        connect(fields_[i], &QPlainTextEdit::textChanged, this, [this] { FieldEdited(); });
    }
    setCentralWidget(form);
    setMinimumSize(280, 460);
    // Where the user left it, kept on the work area.
    const QRect area = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const FrameRect work{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    const FrameRect placed =
        PlaceFrame(work, app.ProductType(), app.ProductType() == 1 ? std::nullopt : ReadWindowPos());
    setGeometry(placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top);
    // The end of the login stores the rectangle too.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SaveSettingsOnce(); });
    UpdateCommands();
}

EditorMainFrame::~EditorMainFrame() = default;

QAction* EditorMainFrame::Action(UINT command) const {
    return command == ID_FILE_OVERWRITE ? overwrite_ : command == ID_FILE_SAVE_NEW ? saveNew_ : nullptr;
}

void EditorMainFrame::UpdateCommands() {
    overwrite_->setEnabled(doc_->CanOverwrite() && doc_->IsModified());
    saveNew_->setEnabled(doc_->CanSave());
    const bool japanese = !fields_[1]->document()->isEmpty();
    const bool english = !fields_[3]->document()->isEmpty();
    const bool enabled[] = {japanese, english, japanese && english, japanese, english, japanese && english};
    for (int i = 0; i < 6; ++i) commands_[i]->setEnabled(enabled[i]);
}

std::string EditorMainFrame::FieldText(int index) const {
    std::string bytes;
    FieldBytes(fields_[index]->toPlainText().toStdU16String(), bytes);
    return bytes;
}

void EditorMainFrame::CopyTexts(bool japanese, bool english) {
    QApplication::clipboard()->setMimeData(
        CreateExampleMimeData(japanese ? FieldText(1) : std::string(), english ? FieldText(3) : std::string()));
}

void EditorMainFrame::ExportTexts(bool japanese, bool english) {
    exporter_.ExportExampleText(this, japanese ? FieldText(1) : std::string(), english ? FieldText(3) : std::string());
}

void EditorMainFrame::OnCommand(UINT command) {
    switch (command) {
        case ID_NEW_DATA_SENT:
            doc_->OnNewDataSent();
            break;
        case ID_FILE_OVERWRITE:
            UpdateCommands();
            if (overwrite_->isEnabled()) doc_->SaveExample(true);
            break;
        case ID_FILE_SAVE_NEW:
            UpdateCommands();
            if (saveNew_->isEnabled()) doc_->SaveExample(false);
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
        case ID_EXPORT_JAPANESE:
        case ID_EXPORT_ENGLISH:
        case ID_EXPORT_BOTH: {
            UpdateCommands();
            const bool copy = command == ID_COPY_JAPANESE || command == ID_COPY_ENGLISH || command == ID_COPY_BOTH;
            const bool japanese = command != ID_COPY_ENGLISH && command != ID_EXPORT_ENGLISH;
            const bool english = command != ID_COPY_JAPANESE && command != ID_EXPORT_JAPANESE;
            for (QAction* action : commands_) {
                if (action->data().toUInt() == command && !action->isEnabled()) return;
            }
            if (copy) {
                CopyTexts(japanese, english);
            } else {
                ExportTexts(japanese, english);
            }
            break;
        }
        default:
            break;
    }
    UpdateCommands();
}

void EditorMainFrame::ShowAboutBox() {
    ModalDialogFlag flag(app_);
    CAboutDlg about(this);
    about.exec();
}

void EditorMainFrame::Fill(int hint) {
    const ExampleRecord* e = doc_->Current();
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
    if (e && hint == kHintWholeExample) {
        std::string shown = "shown";
        for (const ExampleEditCtrl* field : fields_) shown += "\t" + Utf8(field->toPlainText());
        ReportEditorEvent(shown);
    }
    UpdateCommands();
}

void EditorMainFrame::FieldEdited() {
    if (filling_ || !doc_->Current()) return;
    doc_->SetExampleTexts(Utf8(lines_[0]->text()), Utf8(lines_[1]->text()), Utf8(lines_[2]->text()),
                          Utf8(fields_[0]->toPlainText()), Utf8(fields_[2]->toPlainText()),
                          Utf8(fields_[1]->toPlainText()), Utf8(fields_[3]->toPlainText()),
                          Utf8(fields_[4]->toPlainText()));
    doc_->SetModifiedFlag(true);
    UpdateCommands();
}

void EditorMainFrame::PostNewDataSent() {
    QMetaObject::invokeMethod(this, [this] { OnCommand(ID_NEW_DATA_SENT); }, Qt::QueuedConnection);
}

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

bool EditorMainFrame::AskDiscard(UINT messageId) {
    ModalDialogFlag flag(app_);
    return applet::ShowAppletMessage(Utf8(EditorString(messageId)), Utf8(EditorString(IDS_EDITOR_CAPTION)),
                                     applet::MB_YESNO | applet::MB_ICONQUESTION) != applet::IDNO;
}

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

void EditorMainFrame::SaveSettingsOnce() {
    if (settingsSaved_) return;
    settingsSaved_ = true;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    WriteWindowPos({normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()});
}

void EditorMainFrame::CloseWithoutAsking() {
    closeWithoutAsking_ = true;
    close();
    closeWithoutAsking_ = false;
}

void EditorMainFrame::closeEvent(QCloseEvent* event) {
    if (!closeWithoutAsking_ && doc_->IsModified() &&
        !doc_->QuerySaveChanges(IDS_SAVE_BEFORE_EXIT, IDS_DISCARD_FOR_EXIT)) {
        event->ignore();
        return;
    }
    SaveSettingsOnce();
    doc_->CanCloseFrame();
    doc_->ReleaseConnections();
    event->accept();
    // The window goes; the host builds a new one at the next Show.
    app_.WindowClosed();
}

}  // namespace mv::examples
