/*
 * Holds the example being edited and moves it between the browser, the views and the place it is
 * saved to. An incoming example first waits in pending_; the posted command later makes it
 * current, after the save question if the present one was modified. Saving goes through the edit
 * callback when there is one, otherwise through the engine. A new, taken-over or saved example
 * refreshes the views and makes sure an engine exists.
 */
#include "examples/editor/editor_document.h"

namespace mv::examples {

HRESULT CPiloExampleEditorDoc::SetEngine(IDispatch* object) {
    // The old link goes before the query, so an object without the engine interface leaves no
    // engine behind.
    engine_.Release();
    ComPtr<IEWExmEngine> engine;
    if (!object || FAILED(object->QueryInterface(IID_IEWExmEngine, engine.ReleaseAndGetVoidAddressOf())) || !engine) {
        return E_OUTOFMEMORY;
    }
    engine_.SetEngine(std::move(engine));
    return S_OK;
}

// Null simply unlinks. An object without the callback interface also leaves none, and saving then
// goes to the engine; the caller is not told.
void CPiloExampleEditorDoc::SetEditCallback(IDispatch* object) {
    callback_.Release();
    if (!object) return;
    ComPtr<IPiloExampleEditorCallback> callback;
    if (SUCCEEDED(object->QueryInterface(IID_IPiloExampleEditorCallback, callback.ReleaseAndGetVoidAddressOf()))) {
        callback_.SetCallback(std::move(callback));
    }
}

HRESULT CPiloExampleEditorDoc::OnCommandEx(LONG command, IDispatch* object) {
    switch (command) {
        case 1:
            return SetEngine(object);
        case 2:
            SetEditCallback(object);
            return S_OK;
        default:
            return S_OK;
    }
}

bool CPiloExampleEditorDoc::InitializeExampleEngine() {
    // The second test allows one creation until ReleaseConnections clears the flag, whatever
    // InitializeEngine achieved.
    if (engine_.HasEngine() || engineOwned_) return false;
    engine_.InitializeEngine(productType_ == 1 ? kExmProductSchool : kExmProductBusiness);
    engineOwned_ = true;
    return true;
}

void CPiloExampleEditorDoc::ReleaseConnections() {
    current_.reset();
    // Only an engine created here is terminated, and that happens while the helper still holds it.
    if (engineOwned_) {
        engine_.TerminateEngine();
        engine_.Release();
        engineOwned_ = false;
    }
    callback_.Release();
}

void CPiloExampleEditorDoc::WholeExampleChanged() {
    host_.UpdateAllViews(kHintWholeExample);
    InitializeExampleEngine();
}

void CPiloExampleEditorDoc::NewExample() {
    current_ = std::make_shared<ExampleRecord>();
    WholeExampleChanged();
    // Cleared after the view update, so a modified flag set during it does not remain.
    modified_ = false;
}

void CPiloExampleEditorDoc::SetExampleTexts(const std::string& db, const std::string& mainCategory,
                                            const std::string& subCategory, const std::string& titleJ,
                                            const std::string& titleE, const std::string& textJ,
                                            const std::string& textE, const std::string& memo) {
    if (!current_) return;
    current_->DB = db;
    current_->MainCategory = mainCategory;
    current_->SubCategory = subCategory;
    current_->TitleJ = titleJ;
    current_->TitleE = titleE;
    current_->TextJ = textJ;
    current_->TextE = textE;
    current_->Memo = memo;
}

bool CPiloExampleEditorDoc::CanSave() const { return current_ && current_->Complete(); }

bool CPiloExampleEditorDoc::CanOverwrite() const {
    // Overwriting needs a stored record: with DataType 1, ID "5" and IsNew false a complete
    // example qualifies, but after SetDeletedID sets IsNew it can only be saved as new.
    return current_ && current_->DataType == 1 && !current_->ID.empty() && !current_->IsNew && current_->Complete();
}

bool CPiloExampleEditorDoc::SaveExample(bool overwrite) {
    if (!current_) return false;
    ExampleRecord& example = *current_;
    if (!overwrite) {
        SaveNewChoice choice;
        // The dialog gets both links and the present place as presets. Cancelling returns before
        // the example is touched.
        if (!host_.RunSaveNewDialog(engine_, callback_, {example.DB, example.MainCategory, example.SubCategory},
                                    choice)) {
            return false;
        }
        example.ID.clear();
        example.DB = choice.DB;
        example.MainCategory = choice.MainCategory;
        example.SubCategory = choice.SubCategory;
    }
    std::string newId;
    if (callback_.HasCallback()) {
        // On failure the helper has already shown its box, so nothing more is reported here.
        if (!callback_.SaveData(overwrite, example.ID, example.DB, example.MainCategory, example.SubCategory,
                                example.TitleJ, example.TitleE, example.TextJ, example.TextE, example.Memo, newId)) {
            return false;
        }
    } else {
        const LONG code =
            overwrite ? engine_.UpdateExmData(example.ID, example.DB, example.MainCategory, example.SubCategory,
                                              example.TitleJ, example.TitleE, example.TextJ, example.TextE,
                                              example.Memo, newId)
                      : engine_.CreateExmData(newId, example.DB, example.MainCategory, example.SubCategory,
                                              example.TitleJ, example.TitleE, example.TextJ, example.TextE,
                                              example.Memo);
        if (code != 0) {
            // The engine's own words for its code; the client has shown a
            // failed call already, and without an engine there is nothing to say.
            std::string text;
            if (code != kExmClientFailure && engine_.GetErrorMessage(0, code, text) == 0 && !text.empty()) {
                host_.ShowEngineSaveError(text);
            }
            return false;
        }
    }
    // The record now counts as stored, so with a non-empty ID the next save may overwrite it. The
    // ID must be set before the views are refreshed.
    example.ID = newId;
    example.IsNew = false;
    example.DataType = 1;
    WholeExampleChanged();
    modified_ = false;
    return true;
}

// True means the caller may drop the example. A cancelled question, a cancelled dialog or a failed
// save gives false and keeps it. The modified flag is not looked at here; OnNewDataSent tests it
// first.
bool CPiloExampleEditorDoc::QuerySaveChanges(UINT saveQuestion, UINT discardQuestion) {
    if (!current_) return true;
    if (current_->Complete()) {
        const bool overwriteAllowed = !current_->ID.empty() && current_->DataType == 1 && !current_->IsNew;
        switch (host_.RunSaveQuery(saveQuestion, overwriteAllowed)) {
            case IDC_SAVE_NEW:
                return SaveExample(false);
            case IDC_SAVE_OVERWRITE:
                return SaveExample(true);
            case IDC_SAVE_NOT:
                return true;
            default:
                return false;
        }
    }
    // An incomplete example cannot be saved, so the only choice is to discard it or stay.
    return host_.AskDiscard(discardQuestion);
}

bool CPiloExampleEditorDoc::CanCloseFrame() {
    modified_ = false;
    return true;
}

void CPiloExampleEditorDoc::SetModifyObject(LONG create, LONG system, const std::string& id, const std::string& db,
                                            const std::string& mainCategory, const std::string& subCategory,
                                            const std::string& titleJ, const std::string& titleE,
                                            const std::string& textJ, const std::string& textE,
                                            const std::string& memo) {
    auto example = std::make_shared<ExampleRecord>();
    // With create set, id "A" becomes DB "A" and ID stays empty; the db argument, titles, texts
    // and memo are ignored.
    if (create) {
        // The browser puts its current database where the ID goes.
        example->IsNew = true;
        example->DataType = 1;
        example->DB = id;
        example->MainCategory = mainCategory;
        example->SubCategory = subCategory;
    } else {
        example->IsNew = false;
        // The caller's value is stored as it comes, so CanOverwrite accepts the example only if it
        // is 1.
        example->DataType = system;
        example->ID = id;
        example->DB = db;
        example->MainCategory = mainCategory;
        example->SubCategory = subCategory;
        example->TitleJ = titleJ;
        example->TitleE = titleE;
        example->TextJ = textJ;
        example->TextE = textE;
        example->Memo = memo;
    }
    // A second call before the posted command runs replaces the first example. The first command
    // then takes over the newer one, and the second finds nothing pending and returns. The weak
    // received_ follows the record without keeping it alive.
    pending_ = example;
    received_ = example;
    host_.PostNewDataSent();
}

void CPiloExampleEditorDoc::OnNewDataSent() {
    if (!pending_) return;
    // An unmodified example is replaced without a question. If the user refuses, the incoming
    // example is dropped entirely, so a later SetModifiedID finds no record.
    if (current_ && modified_ && !QuerySaveChanges(IDS_SAVE_BEFORE_NEW, IDS_DISCARD_FOR_NEW)) {
        pending_.reset();
        received_.reset();
        return;
    }
    current_ = std::move(pending_);
    pending_.reset();
    WholeExampleChanged();
    modified_ = false;
}

void CPiloExampleEditorDoc::SetModifiedID(const std::string& oldId, const std::string& newId,
                                          const std::string& newMemo) {
    // Reaches the browser's record whether it is still pending or already current. Once that
    // record has been replaced the lock gives null and the call does nothing.
    const auto received = received_.lock();
    if (!received || received->ID != oldId) return;
    received->ID = newId;
    received->Memo = newMemo;
    host_.UpdateAllViews(kHintMemo);
}

void CPiloExampleEditorDoc::SetDeletedID(const std::string& db, const std::string& mainCategory,
                                         const std::string& subCategory, const std::string& contentId) {
    if (!current_ || db != current_->DB) return;
    ExampleRecord& example = *current_;
    // The narrowest name given decides: a content ID is compared alone, then the subcategory, then
    // the main category. A match sets IsNew, which bars overwriting but keeps the texts, and a
    // deleted category is also cleared from the example.
    if (!contentId.empty()) {
        if (contentId == example.ID) example.IsNew = true;
    } else if (!subCategory.empty()) {
        if (subCategory == example.SubCategory) {
            example.IsNew = true;
            example.SubCategory.clear();
        }
    } else if (!mainCategory.empty()) {
        if (mainCategory == example.MainCategory) {
            example.IsNew = true;
            example.MainCategory.clear();
            example.SubCategory.clear();
        }
    }
    // Sent even when the example did not match, provided its DB did.
    host_.PostDeletionNotice();
    host_.UpdateAllViews(kHintCategories);
}

}  // namespace mv::examples
