#pragma once
// The application class of the suite's desktop programs. A program derives
// its own, supplies InitApplicationInstance (which builds its windows) and
// calls Run. The base settles the user-interface language before anything is
// shown, lets a single-instance program find and bring forward its first copy
// (through a per-user local socket), gives idlers the program's idle time and
// wakes them at least once per idle-timer period, opens the help of the
// current language, and reports every exception that escapes an event
// handler or idle work in the user's language, then goes on. Messages that
// reach the main thread's platform queue (calls into the program's COM
// objects) are dispatched from the Qt event loop.

#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QPointer>

#include "clientbase/appbase/idle_owner.h"
#include "platform/win32/types.h"

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace mv::client {

class ComServerStart;

// A connection to a program's first copy.
class RunningInstance {
public:
    explicit RunningInstance(std::unique_ptr<QLocalSocket> socket);
    ~RunningInstance();
    RunningInstance(const RunningInstance&) = delete;
    RunningInstance& operator=(const RunningInstance&) = delete;

    // Asks the first copy to bring its main window forward; true when the
    // request was delivered.
    bool RequestActivation();

private:
    std::unique_ptr<QLocalSocket> socket_;
};

// The first copy of the program marked with the tag, found through its
// socket; null when none answers.
std::unique_ptr<RunningInstance> FindInstanceByTag(int tag);

// Opens "<helpPath>.chm", else the page "<helpPath>.htm", else the
// "index.htm" page in the folder helpPath names.
void ShowHtmlHelp(const std::string& helpPath, int context);

class AppBase : public QApplication, public IdleOwner {
    Q_OBJECT

public:
    AppBase(int& argc, char** argv);
    ~AppBase() override;

    // The process's application object, null when there is none.
    static AppBase* Instance();

    // InitInstance, the event loop, ExitInstance; the program's exit code.
    int Run();
    // The start, in order: a running first copy ends it; the user-interface
    // language; COM; InitApplicationInstance; the profile key; the start-up
    // folder; the instance mark. False: the program ends without a word.
    bool InitInstance();
    // Hides the class objects from new clients, then ExitApplicationInstance;
    // 1 when it returned non-zero, else 0.
    int ExitInstance();

    // On: starts the idle timer with the period unless one runs; off: stops it.
    void SetIdleTimer(bool on, int periodMilliseconds);
    bool IdleTimerRunning() const;

    // Sum of each byte (signed) shifted left by its position modulo 32, with
    // wrap-around, then the remainder by the modulus with the sum's sign.
    static int HashText(std::string_view text, int modulus);

    // The program's own start: builds its windows; false ends the program.
    virtual bool InitApplicationInstance() = 0;
    // The hook at exit; 0 in the base.
    virtual int ExitApplicationInstance() { return 0; }
    // The program's folder with a trailing separator.
    virtual std::string ModuleDirectory() const;
    // The folder followed by "Help_E", "Help_J" or "Help_S" for the language.
    virtual std::string HelpFilePath(const std::string& directory) const;
    // HashText of ApplicationInfo's application name, modulus 0x7FFFFFFF.
    virtual int InstanceTag() const;
    // A second copy hands the first the request to come forward; false: this
    // copy must end.
    virtual bool ActivateRunningInstance(RunningInstance& instance);
    // Null in the base (any number of copies). A single-instance program
    // returns FindInstanceByTag(InstanceTag()).
    virtual std::unique_ptr<RunningInstance> FindRunningInstance() { return nullptr; }
    // The window a second start brings forward, null in the base; a
    // single-instance program returns its main window once it exists.
    virtual QWidget* InstanceWindow() const { return nullptr; }
    // In the first copy, on a second start's request: restores the window
    // when minimised and brings it to the front.
    virtual void BringInstanceWindowForward(QWidget* window);
    // Marks a main window made after the start (a COM server's first window)
    // as the one a second start brings forward; once per process.
    void TagWindow(QWidget* window);

    // Called by InitApplicationInstance: handles "RegServer" and
    // "UnregServer" (false: the program only registered or removed itself
    // and ends), else registers the program's class objects; true.
    bool InitialiseServer(ComServerStart& server, WORD scriptId);

    // Opens the help file of the current language ("<path>.chm"), or else the
    // "index.htm" page of its folder. A program with a help file of its own
    // overrides it.
    virtual void WinHelp();

    // Reports the exception being handled (call only inside a catch block)
    // in the user's language, through ApplicationInfo or alert 304.
    static void ReportCurrentException();

    // Idle processing: runs the idlers, reporting what they throw; true when
    // they want more time (also after a report).
    bool OnIdle();

    bool notify(QObject* receiver, QEvent* event) override;

    // The profile key of the program below HKEY_CURRENT_USER, set by the start.
    const std::string& ProfileKey() const { return profileKey_; }

private:
    // Takes what other threads and processes posted to this thread's
    // platform queue (calls into the program's COM objects) and dispatches it.
    void PumpPlatformMessages();
    void ArmIdle();
    void RunIdleWork();
    void ListenForSecondStarts(QWidget* window);

    QTimer* idleTimer_ = nullptr;    // the idle-timer period's wake-up
    QTimer* idleWork_ = nullptr;     // idle work after the events are done
    bool inIdle_ = false;
    std::unique_ptr<QLocalServer> instanceServer_;
    QPointer<QWidget> instanceWindow_;
    std::string profileKey_;
    bool comJoined_ = false;
};

}  // namespace mv::client
