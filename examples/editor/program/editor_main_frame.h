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
#include "examples/editor/program/example_edit_ctrl.h"
#include "examples/editor/program/example_text_export.h"

class QLineEdit;
class QPlainTextEdit;
class QAction;

namespace mv::examples {

inline constexpr UINT ID_FILE_OVERWRITE = 33005;
inline constexpr UINT ID_FILE_SAVE_NEW = 33006;
inline constexpr UINT ID_APP_ABOUT = 57664;
// Copy and export of the example's texts.
inline constexpr UINT ID_COPY_JAPANESE = 32777;
inline constexpr UINT ID_COPY_ENGLISH = 32778;
inline constexpr UINT ID_COPY_BOTH = 32773;
inline constexpr UINT ID_EXPORT_JAPANESE = 33002;
inline constexpr UINT ID_EXPORT_ENGLISH = 33003;
inline constexpr UINT ID_EXPORT_BOTH = 33004;

class EditorMainFrame final : public QMainWindow, public EditorDocumentHost {
public:
    explicit EditorMainFrame(CPiloExampleEditorApp& app);
    ~EditorMainFrame() override;

    CPiloExampleEditorDoc& Document() { return *doc_; }
    void OnCommand(UINT command);
    // Closes without a question (Quit, CommandEx 3).
    void CloseWithoutAsking();
    QAction* Action(UINT command) const;
    // The place: DB, category, sub-category.
    QLineEdit* LineField(int index) const { return lines_[index]; }
    // The five fields: Japanese title, Japanese text, English title, English text, memo.
    ExampleEditCtrl* Field(int index) const { return fields_[index]; }
    // The texts: Japanese, English, memo.
    ExampleEditCtrl* TextField(int index) const { return fields_[index == 0 ? 1 : index == 1 ? 3 : 4]; }
    ExampleTextExporter& Exporter() { return exporter_; }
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
    // The texts for copy and export: code page 932 with CR LF.
    std::string FieldText(int index) const;
    void CopyTexts(bool japanese, bool english);
    void ExportTexts(bool japanese, bool english);

    QLineEdit* lines_[3] = {};
    ExampleEditCtrl* fields_[5] = {};
    QtInputMethodSwitch inputMethod_;
    ExampleTextExporter exporter_;
    QAction* commands_[6] = {};
    QAction* overwrite_ = nullptr;
    QAction* saveNew_ = nullptr;
    QPointer<CSaveQueryDlg> saveQueryDialog_;
    QPointer<CSaveNewExampleDlg> saveNewDialog_;
    bool filling_ = false;
    bool closeWithoutAsking_ = false;
    bool settingsSaved_ = false;
};

}  // namespace mv::examples
