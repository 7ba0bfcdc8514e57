#pragma once
// The editor's main window with its document: the frame implements what the
// document needs of windows (queued commands, views, the save dialogs and
// questions), carries the fields of the example, the menus, keys, toolbar
// and status bar, and runs every command by its number.

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>

#include "examples/applet/qt/font_settings.h"
#include "examples/editor/component_hand_over.h"
#include "examples/editor/editor_app.h"
#include "examples/editor/editor_document.h"
#include "examples/editor/program/editor_dialogs.h"
#include "examples/applet/qt/example_edit_ctrl.h"
#include "examples/editor/program/example_text_export.h"

class QLabel;
class QPlainTextEdit;
class QAction;
class QTimer;

namespace mv::examples {

class CEditorToolBar;
class CPiloExampleEditorView;

inline constexpr UINT ID_EXAMPLE_NEW = 33000;
inline constexpr UINT ID_EXAMPLE_CLOSE = 33001;
inline constexpr UINT ID_FILE_OVERWRITE = 33005;
inline constexpr UINT ID_FILE_SAVE_NEW = 33006;
inline constexpr UINT ID_SEND_TO_POPUP = 33007;
inline constexpr UINT ID_DICTIONARY_FIRST = 33009;
inline constexpr UINT ID_DICTIONARY_LAST = 33016;
inline constexpr UINT ID_GRAMMAR_HELP = 33100;
inline constexpr UINT ID_MAIL_GUIDE = 33101;
inline constexpr UINT ID_SPEAK = 32900;
inline constexpr UINT ID_SPEAK_STOP = 32901;
inline constexpr UINT ID_SPEAK_SETTINGS = 32902;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_EDIT_CLEAR = 57632;
inline constexpr UINT ID_EDIT_COPY = 57634;
inline constexpr UINT ID_EDIT_CUT = 57635;
inline constexpr UINT ID_EDIT_PASTE = 57637;
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;
inline constexpr UINT ID_EDIT_UNDO = 57643;
inline constexpr UINT ID_VIEW_TOOLBAR = 59392;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;
inline constexpr UINT ID_TOOLBAR_SHOW_LABEL = 34000;
inline constexpr UINT ID_TOOLBAR_CUSTOMIZE = 34001;
// Copy and export of the example's texts.
inline constexpr UINT ID_COPY_JAPANESE = 32777;
inline constexpr UINT ID_COPY_ENGLISH = 32778;
inline constexpr UINT ID_COPY_BOTH = 32773;
inline constexpr UINT ID_EXPORT_JAPANESE = 33002;
inline constexpr UINT ID_EXPORT_ENGLISH = 33003;
inline constexpr UINT ID_EXPORT_BOTH = 33004;
inline constexpr char kGrammarHelpProgID[] = "PiloEWEnglishGrammer.EnglishGrammer";
inline constexpr char kEditorSettingsKey[] = "Software\\Merovance\\PiloExampleEditor";
inline constexpr char kToolBarStateKey[] = "Software\\Merovance\\PiloExampleEditor\\ToolBarState";

// "%s(&%c)..." with the entry's Text and ShortCut character, "%s..." without one.
QString DictionaryMenuText(const ComponentEntry& entry);

class EditorMainFrame final : public QMainWindow, public EditorDocumentHost {
public:
    // `handOver` reaches other components (the COM one when null).
    explicit EditorMainFrame(CPiloExampleEditorApp& app, ComponentHandOver* handOver = nullptr);
    ~EditorMainFrame() override;

    CPiloExampleEditorDoc& Document() { return *doc_; }
    void OnCommand(UINT command);
    // Closes without a question (Quit, CommandEx 3).
    void CloseWithoutAsking();
    // The user's close: the save question, then the close; false when refused.
    bool CloseEditor();
    // The action of any command of the menus and keys.
    QAction* Action(UINT command) const;
    CEditorToolBar* ToolBar() const { return toolBar_; }
    CPiloExampleEditorView* View() const { return view_; }
    // The place: DB, category, sub-category.
    QLabel* LineField(int index) const { return lines_[index]; }
    // The five fields: Japanese title, Japanese text, English title, English text, memo.
    ExampleEditCtrl* Field(int index) const { return fields_[index]; }
    // The texts: Japanese, English, memo.
    ExampleEditCtrl* TextField(int index) const { return fields_[index == 0 ? 1 : index == 1 ? 3 : 4]; }
    // The field that last had the focus; null before any.
    ExampleEditCtrl* ActiveField() const { return active_ < 0 ? nullptr : fields_[active_]; }
    ExampleTextExporter& Exporter() { return exporter_; }
    // The dialogs open now (tests reach them).
    CSaveQueryDlg* OpenSaveQuery() const { return saveQueryDialog_; }
    CSaveNewExampleDlg* OpenSaveNew() const { return saveNewDialog_; }
    void ShowAboutBox();
    // The normal rectangle as "WindowPos" and the toolbar, once per frame.
    void SaveSettingsOnce();
    // The enable state and check marks of every command.
    void UpdateCommands();
    // Menu 134 under the dictionary button.
    void FillDictionaryDropDown(QMenu* menu);
    void ShowDictionaryDropDown();
    // Font of the Japanese text (0), the English text (1) or the memo (2).
    void ChangeFieldFont(int kind);
    applet::FontSettings& FieldFontSettings(int kind) { return *fonts_[kind]; }
    // The status bar's lock indicators ("CAP", "NUM").
    QLabel* LockIndicator(int index) const { return locks_[index]; }
    void SetInputMethodSwitch(InputMethodSwitch* inputMethod);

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
    QAction* MakeAction(UINT command, const QString& text);
    bool CommandEnabled(UINT command) const;
    void CreateForm();
    void CreateBars();
    void FillDictionaryItems();
    void LoadFieldFonts();
    void Fill(int hint);
    void FieldEdited();
    void FieldFocused(int index);
    void RunFieldCommand(UINT command);
    void SendSelectionToPopup();
    void LookUpInDictionary(int index);
    void UpdateLockIndicators();
    std::u16string ActiveSelection() const;
    // The texts for copy and export: code page 932 with CR LF.
    std::string FieldText(int index) const;
    void CopyTexts(bool japanese, bool english);
    void ExportTexts(bool japanese, bool english);

    CPiloExampleEditorApp& app_;
    std::unique_ptr<CPiloExampleEditorDoc> doc_;
    ComComponentHandOver comHandOver_;
    ComponentHandOver* handOver_;
    CPiloExampleEditorView* view_ = nullptr;
    QLabel* lines_[3] = {};
    ExampleEditCtrl* fields_[5] = {};
    int active_ = -1;
    QtInputMethodSwitch qtInputMethod_;
    InputMethodSwitch* inputMethod_ = &qtInputMethod_;
    ExampleTextExporter exporter_;
    std::map<UINT, QAction*> actions_;
    CEditorToolBar* toolBar_ = nullptr;
    QLabel* locks_[2] = {};
    std::unique_ptr<applet::FontSettings> fonts_[3];
    QPointer<CSaveQueryDlg> saveQueryDialog_;
    QPointer<CSaveNewExampleDlg> saveNewDialog_;
    bool filling_ = false;
    bool closeWithoutAsking_ = false;
    bool settingsSaved_ = false;
};

}  // namespace mv::examples
