#pragma once
// The editor's main window with its document: the frame implements what the
// document needs of windows (queued commands, views, the save dialogs and
// questions) and carries the fields of the example.

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "examples/editor/editor_app.h"
#include "examples/editor/editor_document.h"
#include "examples/editor/program/editor_dialogs.h"

class QLineEdit;
class QPlainTextEdit;
class QAction;

namespace mv::examples {

inline constexpr UINT ID_FILE_OVERWRITE = 33005;
inline constexpr UINT ID_FILE_SAVE_NEW = 33006;
inline constexpr UINT ID_APP_ABOUT = 57664;

class EditorMainFrame final : public QMainWindow, public EditorDocumentHost {
public:
    explicit EditorMainFrame(CPiloExampleEditorApp& app);
    ~EditorMainFrame() override;

    CPiloExampleEditorDoc& Document() { return *doc_; }
    void OnCommand(UINT command);
    // Closes without a question (Quit, CommandEx 3).
    void CloseWithoutAsking();
    QAction* Action(UINT command) const;
    // The fields: DB, category, sub-category, titles J/E, texts J/E, memo.
    QLineEdit* LineField(int index) const { return lines_[index]; }
    QPlainTextEdit* TextField(int index) const { return texts_[index]; }
    // The dialogs open now (tests reach them).
    CSaveQueryDlg* OpenSaveQuery() const { return saveQueryDialog_; }
    CSaveNewExampleDlg* OpenSaveNew() const { return saveNewDialog_; }
    void ShowAboutBox();
    // The normal rectangle as "WindowPos", once per frame.
    void SaveSettingsOnce();

    // EditorDocumentHost
    void PostNewDataSent() override;
    void PostDeletionNotice() override;
    void UpdateAllViews(int hint) override;
    int RunSaveQuery(UINT messageId, bool overwriteAllowed) override;
    bool AskDiscard(UINT messageId) override;
    bool RunSaveNewDialog(CEWExmEngineHelper& engine, CPiloExampleEditorCallbackHelper& callback,
                          const SaveNewChoice& presets, SaveNewChoice& choice) override;
    void ShowEngineSaveError(const std::string& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Fill(int hint);
    void FieldEdited();
    void UpdateCommands();

    CPiloExampleEditorApp& app_;
    std::unique_ptr<CPiloExampleEditorDoc> doc_;
    QLineEdit* lines_[5] = {};
    QPlainTextEdit* texts_[3] = {};
    QAction* overwrite_ = nullptr;
    QAction* saveNew_ = nullptr;
    QPointer<CSaveQueryDlg> saveQueryDialog_;
    QPointer<CSaveNewExampleDlg> saveNewDialog_;
    bool filling_ = false;
    bool closeWithoutAsking_ = false;
    bool settingsSaved_ = false;
};

}  // namespace mv::examples
