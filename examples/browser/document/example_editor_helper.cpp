/*
 * Wraps each call to the editor in the same two steps: an operation first makes sure there is an
 * editor, through Start or by checking the pointer, then makes its call through Run. Run turns
 * exceptions into failure codes, forgets an editor that has gone, and decides between silence, a
 * message box and one retry with a new editor. The held pointer is the only state, and a null one
 * means that the next operation using Start creates an editor.
 */
#include "examples/browser/document/example_editor_helper.h"

#include <cstdio>

#include "examples/applet/applet_reporter.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

// As a temporary in a call's arguments the Bstr lives until that call returns, so the pointer from
// Get stays valid throughout it.
Bstr Wide(const std::string& text) { return Bstr(ToWide(text, CP_ACP)); }

// The editor's process is gone or no longer serves its object.
bool LostEditor(HRESULT result) {
    return result == RPC_E_DISCONNECTED || result == CO_E_OBJNOTCONNECTED;
}

void EditorErrorBox(const char* text, HRESULT result) {
    char code[32];
    // The cast to DWORD keeps a negative HRESULT at eight digits: E_FAIL prints as 0x80004005.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(result)));
    applet::ShowAppletMessage(std::string(text) + "\n(" + kEditorErrorCodeText + code + ")",
                              applet::kClientErrorCaption, applet::MB_ICONERROR);
}

}  // namespace

bool CPiloExampleEditorHelper::Start() {
    // A held editor is not probed here; one that has ended shows up only when Run makes the next
    // call.
    if (editor_) return true;
    CLSID clsid;
    HRESULT result = CLSIDFromProgID(kExmEditorProgId, &clsid);
    ComPtr<IPiloExampleEditor> editor;
    if (SUCCEEDED(result)) {
        result = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_INPROC_SERVER,
                                  IID_IPiloExampleEditor, editor.ReleaseAndGetVoidAddressOf());
    }
    if (FAILED(result) || !editor) {
        // A creation that succeeds without giving a pointer has no failure code of its own, so
        // E_NOINTERFACE is shown for it.
        EditorErrorBox(kEditorStartFailedText, FAILED(result) ? result : E_NOINTERFACE);
        return false;
    }
    // Stored only after success, so a failed start leaves no editor and the next operation tries
    // again.
    editor_ = std::move(editor);
    return true;
}

// The call may be made twice, so it has to reach the editor through editor_ and not through a
// copied pointer: after a restart the second attempt must meet the new one.
template <class Call>
bool CPiloExampleEditorHelper::Run(const char* operation, Call&& call, OnLost onLost) {
    const auto attempt = [&] {
        try {
            return call();
        } catch (...) {
            // E_FAIL does not count as a lost editor, so an exception, from a text conversion for
            // instance, shows the box but keeps the editor.
            return HRESULT{E_FAIL};
        }
    };
    HRESULT result = attempt();
    if (LostEditor(result)) {
        // The editor ended (closed under us, crashed, killed): it is
        // forgotten, and a call that opens the editor starts a new one.
        editor_.Reset();
        // Quiet covers only a lost editor; any other failure code still reaches the box below.
        // With kReport the code falls through to that box, the editor being forgotten already.
        if (onLost == OnLost::kQuiet) return false;
        if (onLost == OnLost::kRestart) {
            // Start has shown its own box by then, so a second one is avoided.
            if (!Start()) return false;
            result = attempt();
            // There is one retry only. If the new editor is lost too, it is forgotten and its code
            // is reported below.
            if (LostEditor(result)) editor_.Reset();
        }
    }
    if (FAILED(result)) {
        static_cast<void>(operation);
        EditorErrorBox(kEditorCallFailedText, result);
        return false;
    }
    return true;
}

bool CPiloExampleEditorHelper::Show() {
    // An editor started by the retry has received none of the earlier CommandEx or SetModifyObject
    // calls.
    return Start() && Run("Show", [&] { return editor_->Show(); }, OnLost::kRestart);
}

bool CPiloExampleEditorHelper::GetHwnd(LONG& window) {
    return Start() && Run("GetHwnd", [&] { return editor_->GetHwnd(&window); });
}

bool CPiloExampleEditorHelper::CommandEx(LONG command, const std::string& text, IDispatch* argument) {
    return Start() && Run("CommandEx", [&] { return editor_->CommandEx(command, Wide(text).Get(), argument); });
}

bool CPiloExampleEditorHelper::Quit() {
    LONG answer = 0;
    // The editor's answer is not passed on; true says only that the call succeeded.
    return Start() && Run("Quit", [&] { return editor_->Quit(&answer); }, OnLost::kQuiet);
}

bool CPiloExampleEditorHelper::SetModifyObject(LONG create, LONG system, const std::string& id,
                                               const std::string& database, const std::string& mainCategory,
                                               const std::string& subCategory, const std::string& titleJ,
                                               const std::string& titleE, const std::string& textJ,
                                               const std::string& textE, const std::string& memo) {
    return Start() && Run("SetModifyObject", [&] {
               return editor_->SetModifyObject(create, system, Wide(id).Get(), Wide(database).Get(),
                                               Wide(mainCategory).Get(), Wide(subCategory).Get(),
                                               Wide(titleJ).Get(), Wide(titleE).Get(), Wide(textJ).Get(),
                                               Wide(textE).Get(), Wide(memo).Get());
           });
}

bool CPiloExampleEditorHelper::SetModifiedID(const std::string& oldId, const std::string& newId,
                                             const std::string& memo) {
    // Checks the pointer instead of calling Start, so news of a changed ID does not open an editor
    // just to receive it.
    return editor_ && Run("SetModifiedID", [&] {
               return editor_->SetModifiedID(Wide(oldId).Get(), Wide(newId).Get(), Wide(memo).Get());
           }, OnLost::kQuiet);
}

bool CPiloExampleEditorHelper::SetDeletedID(const std::string& database, const std::string& mainCategory,
                                            const std::string& subCategory, const std::string& id) {
    return editor_ && Run("SetDeletedID", [&] {
               return editor_->SetDeletedID(Wide(database).Get(), Wide(mainCategory).Get(),
                                            Wide(subCategory).Get(), Wide(id).Get());
           }, OnLost::kQuiet);
}

LONG CPiloExampleEditorHelper::IsDirty() {
    LONG dirty = 0;
    // 0 also answers a lost editor and a failed call, so callers cannot tell these from an editor
    // without changes.
    if (!editor_ || !Run("IsDirty", [&] { return editor_->IsDirty(&dirty); }, OnLost::kQuiet)) return 0;
    return dirty;
}

LONG CPiloExampleEditorHelper::IsDialog() {
    LONG dialog = 0;
    // Failure reads as no dialog, in the same way as in IsDirty.
    if (!editor_ || !Run("IsDialog", [&] { return editor_->IsDialog(&dialog); }, OnLost::kQuiet)) return 0;
    return dialog;
}

}  // namespace mv::examples
