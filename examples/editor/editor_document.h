#pragma once
// The editor's one document: the example being edited, the example the
// browser sent last, the two links (engine and edit callback), the save
// questions and the saving itself. What needs a window (posted commands,
// views, dialogs, boxes) goes through EditorDocumentHost.

#include <memory>
#include <string>

#include "examples/editor/editor_callback_helper.h"
#include "examples/editor/example_record.h"
#include "examples/exmclient/exm_engine_helper.h"
#include "platform/com/dispatch.h"

namespace mv::examples {

// Commands and hints of the document.
inline constexpr UINT ID_NEW_DATA_SENT = 32800;
inline constexpr UINT ID_DELETE_NOTICE = 32801;
inline constexpr int kHintWholeExample = 1;
inline constexpr int kHintMemo = 2;
inline constexpr int kHintCategories = 3;

// Message ids of the save questions.
inline constexpr UINT IDS_DISCARD_FOR_NEW = 10000;
inline constexpr UINT IDS_SAVE_BEFORE_NEW = 10001;
inline constexpr UINT IDS_SAVE_BEFORE_EXIT = 10002;
inline constexpr UINT IDS_DISCARD_FOR_EXIT = 10003;
inline constexpr UINT IDS_EDITOR_CAPTION = 57346;

// Answers of the save question (dialog 132); 0 is cancel.
inline constexpr int IDC_SAVE_NEW = 1016;
inline constexpr int IDC_SAVE_OVERWRITE = 1015;
inline constexpr int IDC_SAVE_NOT = 1019;

struct SaveNewChoice {
    std::string DB;
    std::string MainCategory;
    std::string SubCategory;
};

class EditorDocumentHost {
public:
    virtual ~EditorDocumentHost() = default;
    // Command 32800 to the main window, handled after the current call.
    virtual void PostNewDataSent() = 0;
    // Command 32801 to the open save dialogs, handled after the current call.
    virtual void PostDeletionNotice() = 0;
    virtual void UpdateAllViews(int hint) = 0;
    // The save question; IDC_SAVE_NEW, IDC_SAVE_OVERWRITE, IDC_SAVE_NOT or 0.
    virtual int RunSaveQuery(UINT messageId, bool overwriteAllowed) = 0;
    // The Yes/No question before an incomplete example goes; true unless No.
    virtual bool AskDiscard(UINT messageId) = 0;
    // The save-new dialog with the example's presets; false when cancelled.
    virtual bool RunSaveNewDialog(CEWExmEngineHelper& engine, CPiloExampleEditorCallbackHelper& callback,
                                  const SaveNewChoice& presets, SaveNewChoice& choice) = 0;
    // The engine's text after a failed save to it.
    virtual void ShowEngineSaveError(const std::string& text) = 0;
};

class CPiloExampleEditorDoc {
public:
    // `productType` is the suite's ProductType value.
    CPiloExampleEditorDoc(EditorDocumentHost& host, DWORD productType) : host_(host), productType_(productType) {}
    CPiloExampleEditorDoc(const CPiloExampleEditorDoc&) = delete;
    CPiloExampleEditorDoc& operator=(const CPiloExampleEditorDoc&) = delete;

    // The links.
    HRESULT SetEngine(IDispatch* object);
    void SetEditCallback(IDispatch* object);
    bool HasEngine() const { return engine_.HasEngine(); }
    bool HasEditCallback() const { return callback_.HasCallback(); }
    bool OwnsEngine() const { return engineOwned_; }
    CEWExmEngineHelper& EngineClient() { return engine_; }
    CPiloExampleEditorCallbackHelper& CallbackClient() { return callback_; }
    // CommandEx's document side: 1 the engine, 2 the callback.
    HRESULT OnCommandEx(LONG command, IDispatch* object);
    // Creates and initialises an engine of the document's own when none is
    // held; true when it did.
    bool InitializeExampleEngine();
    // The view goes: the example, an own engine (terminated) and the callback go.
    void ReleaseConnections();

    // The example.
    const ExampleRecord* Current() const { return current_.get(); }
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified) { modified_ = modified; }
    void NewExample();
    void SetExampleTexts(const std::string& db, const std::string& mainCategory, const std::string& subCategory,
                         const std::string& titleJ, const std::string& titleE, const std::string& textJ,
                         const std::string& textE, const std::string& memo);
    bool CanSave() const;
    bool CanOverwrite() const;
    bool SaveExample(bool overwrite);
    bool QuerySaveChanges(UINT saveQuestion, UINT discardQuestion);
    // The frame closes: no question of its own.
    bool CanCloseFrame();

    // The browser's calls.
    void SetModifyObject(LONG create, LONG system, const std::string& id, const std::string& db,
                         const std::string& mainCategory, const std::string& subCategory, const std::string& titleJ,
                         const std::string& titleE, const std::string& textJ, const std::string& textE,
                         const std::string& memo);
    // Command 32800: the take-over of the example sent last.
    void OnNewDataSent();
    bool HasPendingExample() const { return pending_ != nullptr; }
    void SetModifiedID(const std::string& oldId, const std::string& newId, const std::string& newMemo);
    void SetDeletedID(const std::string& db, const std::string& mainCategory, const std::string& subCategory,
                      const std::string& contentId);

private:
    void WholeExampleChanged();

    EditorDocumentHost& host_;
    DWORD productType_;
    CEWExmEngineHelper engine_;
    CPiloExampleEditorCallbackHelper callback_;
    bool engineOwned_ = false;
    std::shared_ptr<ExampleRecord> current_;
    // The example sent last: pending until taken over, then the current one.
    std::shared_ptr<ExampleRecord> pending_;
    std::weak_ptr<ExampleRecord> received_;
    bool modified_ = false;
};

}  // namespace mv::examples
