#pragma once
// The editor's application object: the process's start and end (single
// instance, COM server, product type, speech agent, component table, the
// current dictionary), the modal-dialog flag, and the applet protocol's
// members as the automation object hands them on. The window lives behind
// EditorWindowHost, which the program's frame implements.

#include <optional>
#include <string>

#include "examples/applet/com_server_start.h"
#include "examples/editor/component_table.h"
#include "examples/editor/editor_document.h"
#include "interfaces/applet.h"
#include "platform/com/com_ptr.h"

namespace mv::examples {

inline constexpr char kEditorMutex[] = "PiloExampleEditor";
inline constexpr char kEditorTWClipboardFormat[] = "PiloTWTransEditor_NoCleanup";
inline constexpr char kEditorTQClipboardFormat[] = "PiloTQTransEditor_NoCleanup";
inline constexpr UINT IDS_OLE_INIT_FAILED = 100;
inline constexpr UINT ID_HELP_FINDER = 57670;
inline constexpr char kEditorHelpFile[] = "PiloExampleEditor.hlp";
inline constexpr char kEditorHelpFailed[] = "ヘルプファイルの表示に失敗しました";

// What the application needs of its main window.
class EditorWindowHost {
public:
    virtual ~EditorWindowHost() = default;
    // The new-document command: document, frame and view; false on failure.
    virtual bool CreateMainWindow() = 0;
    virtual bool HasMainWindow() const = 0;
    // Restored when minimised, else shown; then raised and activated.
    virtual void BringMainWindowForward() = 0;
    // A close without questions, handled after the current call.
    virtual void PostClose() = 0;
    // The main window's number; 0 when there is none.
    virtual long WindowNumber() const = 0;
    // The main window's document; null without a window.
    virtual CPiloExampleEditorDoc* Document() = 0;
    // The main window closed: it goes after the current event, and the next
    // Show builds a new one.
    virtual void DiscardMainWindow() = 0;
    // The last application lock went while the user had no control.
    virtual void EndApplication() = 0;
};

enum class EditorStart {
    kContinue,  // go on with the window's part
    kEnd,       // handed over or registration switch: end without a window
    kFail,      // COM could not be joined
};

// The arguments of one SetModifyObject.
struct ModifyObject {
    LONG create = 0;
    LONG system = 0;
    std::string texts[9];
};

class CPiloExampleEditorApp {
public:
    explicit CPiloExampleEditorApp(EditorWindowHost& host) : host_(host) {}
    ~CPiloExampleEditorApp() { ExitInstance(); }
    CPiloExampleEditorApp(const CPiloExampleEditorApp&) = delete;
    CPiloExampleEditorApp& operator=(const CPiloExampleEditorApp&) = delete;

    static CPiloExampleEditorApp* Instance();
    static void SetInstance(CPiloExampleEditorApp* app);

    // Start-up without the window's part; the end (SelDict stored). The end
    // does nothing after its first call.
    EditorStart InitInstance(const char* commandLine, const std::string& programPath);
    void ExitInstance();
    bool StartedByCom() const { return startedByCom_; }
    bool SecondStart() const { return secondStart_; }
    const applet::ComServer& ComServer() const { return comServer_; }

    // Application-wide data.
    DWORD ProductType() const { return productType_; }
    void SetProductType(DWORD productType) { productType_ = productType; }
    const ComponentTable& Components() const { return components_; }
    // Reads the component list and the stored dictionary index.
    void LoadComponents();
    LONG SelDict() const { return selDict_; }
    void SetSelDict(LONG index) { selDict_ = index; }
    IAppletInterface* SpeechAgent() const { return speechAgent_.Get(); }
    // Tests give the table and the agent.
    void SetComponents(ComponentTable table) { components_ = std::move(table); }
    void SetSpeechAgent(ComPtr<IAppletInterface> agent) { speechAgent_ = std::move(agent); }
    const std::string& ClipboardFormat(int index) const { return clipboardFormats_[index]; }
    LONG ModalDialog() const { return modalDialog_; }
    void SetModalDialog(bool open) { modalDialog_ = open ? 1 : 0; }

    // The help command: the help file's contents for `window`. A failure is
    // told by the finder and then once more by the editor's own box.
    bool ShowHelp(HWND window);

    // The applet protocol's members.
    void Show();
    long GetHwnd();
    HRESULT CommandEx(LONG command, IDispatch* object);
    long Quit();
    void SetModifyObject(const ModifyObject& example);
    void SetModifiedID(const std::string& oldId, const std::string& newId, const std::string& newMemo);
    void SetDeletedID(const std::string& db, const std::string& mainCategory, const std::string& subCategory,
                      const std::string& contentId);
    long IsDirty();
    // The main window closed: while a client holds the editor it goes on
    // hidden, without user control; otherwise the program ends.
    void WindowClosed();

    // The user's control: once taken, the release of the last COM object no
    // longer ends the application.
    bool UserControl() const { return userControl_; }
    void SetUserControl(bool userControl) { userControl_ = userControl; }
    void LockApp() { ++locks_; }
    void UnlockApp();
    int Locks() const { return locks_; }

private:
    EditorWindowHost& host_;
    LONG modalDialog_ = 0;
    DWORD productType_ = 0;
    HANDLE mutex_ = nullptr;
    bool oleJoined_ = false;
    bool secondStart_ = false;
    bool startedByCom_ = false;
    bool ended_ = false;
    bool started_ = false;
    bool serving_ = false;
    applet::ComServer comServer_;
    ComponentTable components_;
    LONG selDict_ = 0;
    std::string clipboardFormats_[2];
    ComPtr<IAppletInterface> speechAgent_;
    // A SetModifyObject before the first showing, taken over by it.
    std::optional<ModifyObject> waiting_;
    bool userControl_ = true;
    int locks_ = 0;
};

// The server start's description: script 130, the type library, the one class.
const applet::ComServerDescription& ExampleEditorServerDescription();

}  // namespace mv::examples
