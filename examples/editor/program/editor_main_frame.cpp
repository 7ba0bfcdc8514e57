#include "examples/editor/program/editor_main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSessionManager>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>

#include "examples/applet/applet_reporter.h"
#include "examples/editor/frame_settings.h"
#include "examples/editor/program/editor_about_dialog.h"
#include "examples/editor/program/editor_dialogs.h"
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
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateCommands(); });
    QMenu* help = menuBar()->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    help->addAction(QString::fromUtf8("バージョン情報(&A)..."), this, [this] { OnCommand(ID_APP_ABOUT); });

    auto* form = new QWidget;
    auto* layout = new QFormLayout(form);
    const char* lineLabels[] = {"データベース", "カテゴリ", "サブカテゴリ", "和文タイトル", "英文タイトル"};
    for (int i = 0; i < 5; ++i) {
        lines_[i] = new QLineEdit;
        lines_[i]->setReadOnly(i < 3);
        layout->addRow(QString::fromUtf8(lineLabels[i]), lines_[i]);
        connect(lines_[i], &QLineEdit::textEdited, this, [this] { FieldEdited(); });
    }
    const char* textLabels[] = {"和文", "英文", "メモ"};
    for (int i = 0; i < 3; ++i) {
        texts_[i] = new QPlainTextEdit;
        layout->addRow(QString::fromUtf8(textLabels[i]), texts_[i]);
        connect(texts_[i], &QPlainTextEdit::textChanged, this, [this] { FieldEdited(); });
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
        lines_[3]->setText(Text(e->TitleJ));
        lines_[4]->setText(Text(e->TitleE));
        texts_[0]->setPlainText(Text(e->TextJ));
        texts_[1]->setPlainText(Text(e->TextE));
    }
    if (e && (hint == kHintWholeExample || hint == kHintMemo)) texts_[2]->setPlainText(Text(e->Memo));
    filling_ = false;
    UpdateCommands();
}

void EditorMainFrame::FieldEdited() {
    if (filling_ || !doc_->Current()) return;
    doc_->SetExampleTexts(Utf8(lines_[0]->text()), Utf8(lines_[1]->text()), Utf8(lines_[2]->text()),
                          Utf8(lines_[3]->text()), Utf8(lines_[4]->text()), Utf8(texts_[0]->toPlainText()),
                          Utf8(texts_[1]->toPlainText()), Utf8(texts_[2]->toPlainText()));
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
