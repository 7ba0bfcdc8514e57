#pragma once
// The browser's client of the example editor: holds at most one editor,
// started by ProgID by the operations that need it; the rest do nothing
// without one. An editor that has ended is replaced by a new one when the
// editor is opened. A failed start or call shows one box in the user's
// language; every operation answers whether it succeeded.

#include <string>

#include "interfaces/exmeditor.h"
#include "platform/com/com_ptr.h"

namespace mv::examples {

inline constexpr char16_t kExmEditorProgId[] = u"PiloExampleEditor.Application";

inline constexpr char kEditorStartFailedText[] = "例文編集ツールを起動できませんでした。";
inline constexpr char kEditorCallFailedText[] = "例文編集ツールとの通信に失敗しました。";
inline constexpr char kEditorErrorCodeText[] = "エラーコード ";

// The commands of CommandEx towards the editor.
inline constexpr LONG kEWExmCommandDefault = 0;
inline constexpr LONG kEWExmCommandSendEngine = 1;
inline constexpr LONG kEWExmCommandSendCallback = 2;
inline constexpr LONG kEWExmCommandClose = 3;

class CPiloExampleEditorHelper {
public:
    CPiloExampleEditorHelper() = default;
    CPiloExampleEditorHelper(const CPiloExampleEditorHelper&) = delete;
    CPiloExampleEditorHelper& operator=(const CPiloExampleEditorHelper&) = delete;

    bool HasEditor() const { return editor_ != nullptr; }
    void SetEditor(ComPtr<IPiloExampleEditor> editor) { editor_ = std::move(editor); }
    void Release() { editor_.Reset(); }

    bool Show();
    bool GetHwnd(LONG& window);
    bool CommandEx(LONG command, const std::string& text, IDispatch* argument);
    bool Quit();
    bool SetModifyObject(LONG create, LONG system, const std::string& id, const std::string& database,
                         const std::string& mainCategory, const std::string& subCategory, const std::string& titleJ,
                         const std::string& titleE, const std::string& textJ, const std::string& textE,
                         const std::string& memo);
    bool SetModifiedID(const std::string& oldId, const std::string& newId, const std::string& memo);
    bool SetDeletedID(const std::string& database, const std::string& mainCategory, const std::string& subCategory,
                      const std::string& id);
    // 0 without an editor.
    LONG IsDirty();
    LONG IsDialog();

private:
    // What a call does when it finds the editor gone: tell the user, stay
    // quiet (a query, or news for an editor that is no more), or start a new
    // editor and call it instead.
    enum class OnLost { kReport, kQuiet, kRestart };

    bool Start();
    template <class Call>
    bool Run(const char* operation, Call&& call, OnLost onLost = OnLost::kReport);

    ComPtr<IPiloExampleEditor> editor_;
};

}  // namespace mv::examples
