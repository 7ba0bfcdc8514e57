/*
 * Carries a desktop program from start to exit around Qt's event loop. Run enters the loop only
 * when InitInstance succeeds, but goes through ExitInstance either way. Events pass through
 * notify, which arms the idle work and sends exceptions to ReportCurrentException, where they
 * become messages to the user. A start that finds a running copy asks it through a local socket to
 * come forward; the first copy listens on that socket once its window is tagged. Platform messages
 * are pumped in batches by calls queued on the same event loop.
 */
#include "clientbase/qt/app_base.h"

#include <cstdint>
#include <exception>
#include <new>

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>

#include "clientbase/appbase/app_exceptions.h"
#include "clientbase/appbase/app_template_command_line.h"
#include "clientbase/appbase/com_server_start.h"
#include "clientbase/appbase/ui_language.h"
#include "clientbase/engine/engine_access_errors.h"
#include "clientbase/engine/engine_locator_wrapper.h"
#include "clientbase/engine/translation_engine_suite_owner.h"
#include "clientbase/qt/alert_dialogs.h"
#include "clientbase/qt/application_info.h"
#include "clientbase/qt/window_utilities.h"
#include "clientbase/ui/alert_texts.h"
#include "clientbase/ui/app_base_texts.h"
#include "clientbase/ui/code_page_names.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/endpoint.h"
#include "platform/win32/messages.h"

namespace mv::client {

namespace {

constexpr char kActivateRequest[] = "activate\n";
// Holds for each wait separately: connecting, writing and disconnecting can together take about
// 6000 ms.
constexpr int kInstanceWaitMilliseconds = 2000;
// Platform messages taken per turn, so the user's input is not starved.
constexpr int kPlatformMessagesPerTurn = 64;

AppBase* g_instance = nullptr;

// The socket where the first copy of a program waits for second starts: in
// the user's own runtime folder, so only the same user reaches it.
QString InstanceSocketPath(int tag) {
    // Without a runtime folder the path is empty, which FindInstanceByTag takes as no running copy
    // and ListenForSecondStarts as a reason not to listen.
    const std::string folder = com::RuntimeFolder();
    if (folder.empty()) return {};
    return QString::fromStdString(folder + "/instance-" + std::to_string(tag));
}

// Events after which the program counts as busy again, so the idlers get
// another turn once the queue is empty. Timers, painting and layout do not
// count: the idle work's own timer would wake it for ever.
bool EndsIdleness(QEvent::Type type) {
    switch (type) {
        case QEvent::Timer:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::LayoutRequest:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::DeferredDelete:
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::ChildRemoved:
            return false;
        // Queued calls arrive as QEvent::MetaCall and land here, so a turn of PumpPlatformMessages
        // also arms the idle work.
        default:
            return true;
    }
}

// The message text becomes text 0 of alert 304. A missing text is replaced by an empty one,
// because a std::string must not be built from a null pointer.
void ShowEngineAccessMessage(int number) {
    const char* text = AppBaseMessage(number, CurrentUILanguage());
    ShowAlert(304, text ? text : "", "");
}

void ShowEngineAccessMessage(int number, const std::string& argument) {
    const char* text = AppBaseMessage(number, CurrentUILanguage());
    ShowAlert(304, FormatWithText(text ? text : "", argument), "");
}

void ShowEngineAccessMessage(int number, long long argument) {
    const char* text = AppBaseMessage(number, CurrentUILanguage());
    ShowAlert(304, FormatWithNumber(text ? text : "", argument), "");
}

// Message `withName` with the applet's title, or `withoutName` for an applet
// without a name.
void ShowAppletMessage(const AppletCreationError& error, int withoutName, int withName) {
    if (error.name.empty()) {
        ShowEngineAccessMessage(withoutName);
    } else {
        ShowEngineAccessMessage(withName, AppletFullTitle(error.name));
    }
}

}  // namespace

RunningInstance::RunningInstance(std::unique_ptr<QLocalSocket> socket) : socket_(std::move(socket)) {}

RunningInstance::~RunningInstance() = default;

// Sends 9 bytes, leaving out the terminating zero. True means that the bytes were written, not
// that the other copy has shown its window.
bool RunningInstance::RequestActivation() {
    socket_->write(kActivateRequest, sizeof kActivateRequest - 1);
    const bool delivered = socket_->waitForBytesWritten(kInstanceWaitMilliseconds);
    socket_->disconnectFromServer();
    // disconnectFromServer may already have closed the socket; only one that is still closing is
    // waited for.
    if (socket_->state() != QLocalSocket::UnconnectedState) socket_->waitForDisconnected(kInstanceWaitMilliseconds);
    return delivered;
}

// Null also when a socket file exists but nobody answers on it, so the caller carries on as the
// first copy.
std::unique_ptr<RunningInstance> FindInstanceByTag(int tag) {
    const QString path = InstanceSocketPath(tag);
    if (path.isEmpty()) return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(kInstanceWaitMilliseconds)) return nullptr;
    return std::make_unique<RunningInstance>(std::move(socket));
}

AppBase::AppBase(int& argc, char** argv) : QApplication(argc, argv) {
    g_instance = this;
    idleTimer_ = new QTimer(this);
    // The periodic timer does no idle work itself; it only arms the single-shot one.
    connect(idleTimer_, &QTimer::timeout, this, [this] { ArmIdle(); });
    idleWork_ = new QTimer(this);
    // With an interval of 0 it fires once the pending events are dealt with, and stays quiet until
    // ArmIdle starts it again.
    idleWork_->setSingleShot(true);
    idleWork_->setInterval(0);
    connect(idleWork_, &QTimer::timeout, this, [this] { RunIdleWork(); });
    ArmIdle();
    // Queued instead of called directly, so the pump runs from this object's event loop and not
    // inside whatever call raised the notification.
    win32::SetQueueInputNotifier([this] {
        QMetaObject::invokeMethod(this, [this] { PumpPlatformMessages(); }, Qt::QueuedConnection);
    });
    // A first turn for messages that were posted before the notifier was in place.
    QMetaObject::invokeMethod(this, [this] { PumpPlatformMessages(); }, Qt::QueuedConnection);
}

AppBase::~AppBase() {
    // The notifier holds this object's pointer, so it has to go before the members do.
    win32::SetQueueInputNotifier({});
    SetIdleTimer(false, 0);
    instanceServer_.reset();
    if (g_instance == this) g_instance = nullptr;
}

AppBase* AppBase::Instance() { return g_instance; }

int AppBase::Run() {
    if (InitInstance()) exec();
    return ExitInstance();
}

bool AppBase::InitInstance() {
    try {
        if (std::unique_ptr<RunningInstance> running = FindRunningInstance()) {
            // A true answer would let this copy start beside the running one.
            if (!ActivateRunningInstance(*running)) return false;
        }
        SettleUILanguage();
        // Installed before InitApplicationInstance, so that engine alerts raised during the
        // program's own start already appear as dialogs.
        SetDefaultEngineAlertFunction(ShowAlert);
        // S_FALSE, given when the thread had already joined, passes as success too; it needs its
        // CoUninitialize just the same, hence the flag.
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
        comJoined_ = true;
        if (!InitApplicationInstance()) return false;
        if (const ApplicationInfo* info = ApplicationInfo::Current()) {
            profileKey_ = "Software\\Merovance\\TenzoMulti\\" + info->ShortApplicationName();
        }
        SetStartupDirectory();
        // Tagging opens the socket for second starts, so it waits until the window they will bring
        // forward exists.
        if (QWidget* window = InstanceWindow()) TagWindow(window);
        return true;
    } catch (...) {
        return false;
    }
}

// Also runs after a start that failed halfway, which is why comJoined_ decides whether
// CoUninitialize is due. Class objects are suspended first so that no new activation comes in
// during the shutdown. A non-zero result or an exception gives 1.
int AppBase::ExitInstance() {
    CoSuspendClassObjects();
    int result = 0;
    try {
        result = ExitApplicationInstance();
    } catch (...) {
        result = 1;
    }
    instanceServer_.reset();
    if (comJoined_) {
        CoUninitialize();
        comJoined_ = false;
    }
    return result != 0 ? 1 : 0;
}

void AppBase::SetIdleTimer(bool on, int periodMilliseconds) {
    // A running timer keeps its period: a call with (true, 500) after (true, 100) changes nothing
    // until the timer has been switched off.
    if (on == idleTimer_->isActive()) return;
    if (on) {
        idleTimer_->start(periodMilliseconds);
    } else {
        idleTimer_->stop();
    }
}

bool AppBase::IdleTimerRunning() const { return idleTimer_->isActive(); }

// Adds up the bytes, each shifted left by its position modulo 32, wrapping at 32 bits: "ab" gives
// 97 + (98 << 1) = 293. Bytes from 0x80 up are sign-extended and the sum is read as signed, so the
// result can be negative: the single byte 0x80 gives -128. The modulus must not be 0.
int AppBase::HashText(std::string_view text, int modulus) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
        sum += byte << (i % 32);
    }
    return static_cast<std::int32_t>(sum) % modulus;
}

std::string AppBase::ModuleDirectory() const { return applicationDirPath().toStdString() + "/"; }

// The path has no extension; ShowHtmlHelp tries the endings.
std::string AppBase::HelpFilePath(const std::string& directory) const {
    switch (CurrentUILanguage()) {
        case kUILanguageEnglish:
            return directory + "Help_E";
        case kUILanguageJapanese:
            return directory + "Help_J";
        default:
            return directory + "Help_S";
    }
}

// Both copies must arrive at the same number, so it depends on the application name alone.
int AppBase::InstanceTag() const {
    const ApplicationInfo* info = ApplicationInfo::Current();
    return HashText(info ? info->ApplicationName() : std::string(), 0x7FFFFFFF);
}

// The start ends here whether or not the request got through.
bool AppBase::ActivateRunningInstance(RunningInstance& instance) {
    instance.RequestActivation();
    return false;
}

void AppBase::BringInstanceWindowForward(QWidget* window) {
    if (!window) return;
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

bool AppBase::InitialiseServer(ComServerStart& server, WORD scriptId) {
    if (!server.StartServer(scriptId, AppTemplateCommandLine().CommandLine())) return false;
    return server.RegisterClassObjects();
}

void ShowHtmlHelp(const std::string& helpPath, int /*context*/) {
    // Help files open in the desktop's viewer, which takes no topic number.
    const QString path = QString::fromStdString(helpPath);
    // For "Help_E" the order is Help_E.chm, Help_E.htm, then Help_E/index.htm. A file that exists
    // but cannot be opened passes the turn to the next; the last is tried without a check.
    for (const QString& file : {path + ".chm", path + ".htm"}) {
        if (QFileInfo::exists(file) && QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path + "/index.htm"));
}

void AppBase::WinHelp() { ShowHtmlHelp(HelpFilePath(ModuleDirectory()), 0); }

// May only be called while an exception is being handled: the bare throw raises that one again,
// and without one the program would terminate. Handlers are tried from the top, so bad_alloc has
// to stay above std::exception, and the narrower engine, preferences and applet errors above the
// general one of their group. Without an ApplicationInfo the general errors pass unreported, while
// engine and applet messages still appear.
void AppBase::ReportCurrentException() {
    ApplicationInfo* info = ApplicationInfo::Current();
    try {
        throw;
    } catch (const SilentErrorException&) {
    } catch (const std::bad_alloc&) {
        if (info) info->ReportOutOfMemory();
    } catch (const std::exception& error) {
        if (info) info->ReportException(error);
    } catch (unsigned short code) {
        // Numbers are matched by exact type without conversion, which keeps these codes apart from
        // an HRESULT.
        if (info) info->ReportErrorCode(code);
    } catch (HRESULT result) {
        if (info) info->ReportHResult(result);
    } catch (const TranslationEngineCreationError_CannotBeStarted& error) {
        // Code -1 is shown without a number, by the same message as the general creation error.
        if (error.code == -1) {
            ShowEngineAccessMessage(1);
        } else {
            ShowEngineAccessMessage(2, error.code);
        }
    } catch (const TranslationEngineCreationError&) {
        ShowEngineAccessMessage(1);
    } catch (const TranslationPreferencesCreationError_CannotBeFound&) {
        ShowEngineAccessMessage(3);
    } catch (const TranslationPreferencesCreationError_NotSupported&) {
        ShowEngineAccessMessage(4);
    } catch (const TranslationPreferencesCreationError_CannotBeStarted&) {
        ShowEngineAccessMessage(5);
    } catch (const TranslationEngineLocatorCreationError&) {
        ShowEngineAccessMessage(6);
    } catch (const TranslationPreferencesCreationError&) {
        ShowEngineAccessMessage(7);
    } catch (const AppletCreationError_CannotBeFound& error) {
        ShowAppletMessage(error, 8, 9);
    } catch (const AppletCreationError_CannotBeStarted& error) {
        ShowAppletMessage(error, 10, 11);
    } catch (const AppletCreationError& error) {
        ShowAppletMessage(error, 12, 13);
    } catch (const CodePageNotInstalledException& error) {
        ShowEngineAccessMessage(14, CodePageDisplayName(std::to_string(error.codePage), CurrentUILanguage()));
    } catch (const InvalidCharacterEnteredException& error) {
        ShowEngineAccessMessage(15, static_cast<long long>(error.character));
    } catch (...) {
        if (info) info->ReportUnknownError();
    }
}

bool AppBase::OnIdle() {
    try {
        return RunIdlers();
    } catch (...) {
        ReportCurrentException();
        // Asks RunIdleWork for another turn after the report.
        return true;
    }
}

bool AppBase::notify(QObject* receiver, QEvent* event) {
    // What the idle work itself sends (a changed label, a tooltip) is its own
    // doing, not news: counting it would run the idle work for ever.
    if (!inIdle_ && EndsIdleness(event->type())) ArmIdle();
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        // The event counts as handled. Exceptions must not travel on through Qt's event loop,
        // which does not support them.
        return true;
    }
}

void AppBase::PumpPlatformMessages() {
    MSG message;
    // With 150 messages waiting, the turns take 64, 64 and 22. The last finds the queue empty and
    // returns without queueing another; the notifier starts the pump again.
    for (int taken = 0; taken < kPlatformMessagesPerTurn; ++taken) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
        if (message.message == WM_QUIT) {
            // This is QCoreApplication's exit: it ends the event loop, and Run still goes on to
            // ExitInstance.
            exit(static_cast<int>(message.wParam));
            return;
        }
        DispatchMessageW(&message);
    }
    QMetaObject::invokeMethod(this, [this] { PumpPlatformMessages(); }, Qt::QueuedConnection);
}

void AppBase::ArmIdle() {
    // A timer already waiting is left alone, so a burst of events leads to a single idle turn.
    if (idleWork_ && !idleWork_->isActive()) idleWork_->start();
}

void AppBase::RunIdleWork() {
    // An alert shown by idle work runs a loop of its own; the idlers wait
    // for it to end instead of running inside it.
    if (inIdle_) return;
    inIdle_ = true;
    const bool wantsMore = OnIdle();
    inIdle_ = false;
    if (wantsMore) ArmIdle();
}

void AppBase::TagWindow(QWidget* window) {
    // The first window tagged stays the one brought forward. When listening failed, a later call
    // tries again.
    if (!instanceServer_ && window) ListenForSecondStarts(window);
}

void AppBase::ListenForSecondStarts(QWidget* window) {
    const QString path = InstanceSocketPath(InstanceTag());
    if (path.isEmpty()) return;
    instanceWindow_ = window;
    auto server = std::make_unique<QLocalServer>();
    // Must be set before listen, which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered at the start, so a socket file left there is stale.
    QLocalServer::removeServer(path);
    // A failure here does not stop the program; second starts just will not find it.
    if (!server->listen(path)) return;
    // The handler needs a plain pointer, because ownership moves to instanceServer_ below;
    // destroying the server also ends the connection.
    QLocalServer* listening = server.get();
    connect(listening, &QLocalServer::newConnection, this, [this, listening] {
        // One signal can stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QLocalSocket* peer = listening->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().contains("activate")) BringInstanceWindowForward(instanceWindow_);
            });
        }
    });
    instanceServer_ = std::move(server);
}

}  // namespace mv::client
