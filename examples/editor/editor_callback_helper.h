#pragma once
// The client of the browser's edit callback: holds at most one callback and
// shows a failed call in the COM error box.

#include <string>

#include "interfaces/exmeditor.h"
#include "platform/com/com_ptr.h"

namespace mv::examples {

class CPiloExampleEditorCallbackHelper {
public:
    CPiloExampleEditorCallbackHelper() = default;
    CPiloExampleEditorCallbackHelper(const CPiloExampleEditorCallbackHelper&) = delete;
    CPiloExampleEditorCallbackHelper& operator=(const CPiloExampleEditorCallbackHelper&) = delete;

    bool HasCallback() const { return callback_ != nullptr; }
    void SetCallback(ComPtr<IPiloExampleEditorCallback> callback) { callback_ = std::move(callback); }
    void Release() { callback_.Reset(); }

    // The example handed to the browser; `newId` is the browser's ID, or `id`
    // when it gives none. False after the error box.
    bool SaveData(bool overwrite, const std::string& id, const std::string& db, const std::string& mainCategory,
                  const std::string& subCategory, const std::string& titleJ, const std::string& titleE,
                  const std::string& textJ, const std::string& textE, const std::string& memo, std::string& newId);
    bool CreateCategory(const std::string& db, const std::string& mainCategory, const std::string& subCategory);

private:
    ComPtr<IPiloExampleEditorCallback> callback_;
};

}  // namespace mv::examples
