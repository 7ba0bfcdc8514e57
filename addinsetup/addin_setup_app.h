#pragma once
// The add-in manager's application object as the automation class drives it:
// the main window's life, the application locks that keep a COM-started
// instance alive (a signed count: the process ends at the last release while
// the user has no control), and the install-all and remove-all runs. The
// window lives behind AddinSetupWindowHost, which the program's frame
// implements; the document's operations behind AddinSetupOperations.

namespace mv::addinsetup {

class AddinSetupWindowHost {
public:
    virtual ~AddinSetupWindowHost() = default;
    // The new-document command: document, frame and view, hidden; false on failure.
    virtual bool CreateMainWindow() = 0;
    virtual bool HasMainWindow() const = 0;
    // Restored when minimised, else hidden and shown again; then raised and activated.
    virtual void BringMainWindowForward() = 0;
    virtual void HideMainWindow() = 0;
    virtual void StopStatusPolling() = 0;
    // A close request, handled later as any close of the frame.
    virtual void PostClose() = 0;
    // A number naming the main window in this process; 0 when there is none.
    virtual long WindowNumber() const = 0;
    // The last application lock went while the user had no control.
    virtual void EndApplication() = 0;
};

// The document's install-all and remove-all operations.
class AddinSetupOperations {
public:
    virtual ~AddinSetupOperations() = default;
    virtual int InstallAll() = 0;
    virtual int RemoveAll(int messages, int removeAddins, int removeSettings) = 0;
};

class CPiloAddinSetupApp {
public:
    CPiloAddinSetupApp(AddinSetupWindowHost& host, AddinSetupOperations& operations)
        : host_(host), operations_(operations) {}
    CPiloAddinSetupApp(const CPiloAddinSetupApp&) = delete;
    CPiloAddinSetupApp& operator=(const CPiloAddinSetupApp&) = delete;

    // The process's application object; null before one is installed.
    static CPiloAddinSetupApp* Instance();
    static void SetInstance(CPiloAddinSetupApp* app);

    void ShowMainWindow();
    int HasMainWindow() const { return host_.HasMainWindow() ? 1 : 0; }
    long GetHwnd() const { return host_.HasMainWindow() ? host_.WindowNumber() : 0; }
    // Both create the window when missing, hide it, run the operation and post a close.
    int InstallAllAddins();
    int RemoveAllAddins();

    // The user's control: once taken, the release of the last COM object no
    // longer ends the application.
    bool UserControl() const { return userControl_; }
    void SetUserControl(bool userControl) { userControl_ = userControl; }

    // One lock per live automation object; AddAddinAll and RemovAddinAll
    // release one more while a window exists, so the count may go below 0.
    void LockApp() { ++locks_; }
    void UnlockApp();
    int Locks() const { return locks_; }

private:
    AddinSetupWindowHost& host_;
    AddinSetupOperations& operations_;
    bool userControl_ = true;
    int locks_ = 0;
};

}  // namespace mv::addinsetup
