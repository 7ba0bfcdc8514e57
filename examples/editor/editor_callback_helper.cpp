/*
 * Passes the editor's save and new-category requests to the COM callback the helper holds. Both
 * methods convert narrow texts to BSTRs, make one call and turn the HRESULT into true or false,
 * showing the error box before returning false.
 */
#include "examples/editor/editor_callback_helper.h"

#include "examples/exmclient/com_error_box.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {
Bstr Wide(const std::string& text) { return Bstr(ToWide(text, CP_ACP)); }
}  // namespace

bool CPiloExampleEditorCallbackHelper::SaveData(bool overwrite, const std::string& id, const std::string& db,
                                                const std::string& mainCategory, const std::string& subCategory,
                                                const std::string& titleJ, const std::string& titleE,
                                                const std::string& textJ, const std::string& textE,
                                                const std::string& memo, std::string& newId) {
    // Starting from E_FAIL sends a missing callback down the same failure path as a failed call.
    HRESULT result = E_FAIL;
    Bstr stored;
    if (callback_) {
        // The temporary strings live until the whole call expression ends, so their pointers stay
        // valid throughout the call.
        result = callback_->SaveData(overwrite ? 1 : 0, Wide(id).Get(), Wide(db).Get(), Wide(mainCategory).Get(),
                                     Wide(subCategory).Get(), Wide(titleJ).Get(), Wide(titleE).Get(),
                                     Wide(textJ).Get(), Wide(textE).Get(), Wide(memo).Get(),
                                     stored.ReleaseAndGetAddressOf());
    }
    if (FAILED(result)) {
        ComErrorBox(callback_.Get(), &IID_IPiloExampleEditorCallback, result,
                    "CPiloExampleEditorCallbackHelper::SaveData()");
        return false;
    }
    // A null string keeps the ID passed in, which is empty when the document saves a new example.
    newId = stored.Get() ? ToNarrow(stored.View(), CP_ACP) : id;
    return true;
}

bool CPiloExampleEditorCallbackHelper::CreateCategory(const std::string& db, const std::string& mainCategory,
                                                      const std::string& subCategory) {
    HRESULT result = E_FAIL;
    if (callback_) result = callback_->CreateCategory(Wide(db).Get(), Wide(mainCategory).Get(), Wide(subCategory).Get());
    if (FAILED(result)) {
        ComErrorBox(callback_.Get(), &IID_IPiloExampleEditorCallback, result,
                    "CPiloExampleEditorCallbackHelper::CreateCategory()");
        return false;
    }
    return true;
}

}  // namespace mv::examples
