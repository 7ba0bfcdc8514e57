/*
 * Ties the viewer's single main window to the COM calls and menu commands that act on it. Command
 * makes the window if needed, selects the pair, stores the text and posts the look-up, in that
 * order. SetInstance routes the frame's application commands to OnAppCommand of whichever instance
 * is current. The window can delete itself when closed, so the methods test frame_, which then
 * reads null, before they use it.
 */
#include "dictviewer/tzpopup2_app.h"

#include <filesystem>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "clientbase/qt/beep.h"
#include "clientbase/qt/dictionary_credit_label.h"
#include "dictviewer/dictionary_view.h"
#include "examples/applet/help_files.h"
#include "examples/applet/version_strings.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"

namespace mv::dictviewer {

namespace {

CTZPopup2App*& TheInstance() {
    static CTZPopup2App* instance = nullptr;
    return instance;
}

std::function<bool(const std::string&)>& HelpOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// Counts from 1, which keeps 0 free for GetHwnd to mean that there is no window.
long NextWindowNumber() {
    static long number = 0;
    return ++number;
}

}  // namespace

CTZPopup2App::~CTZPopup2App() {
    // Another instance may have been installed since; only this one's own entry is cleared.
    if (TheInstance() == this) TheInstance() = nullptr;
    delete frame_.data();
}

CTZPopup2App* CTZPopup2App::Instance() { return TheInstance(); }

void CTZPopup2App::SetInstance(CTZPopup2App* app) {
    TheInstance() = app;
    if (app) {
        // The instance is looked up when a command arrives, not captured, so a command that comes
        // after the application is destroyed does nothing.
        CMainFrame::SetApplicationCommands([](int command) {
            if (CTZPopup2App* current = Instance()) current->OnAppCommand(command);
        });
    } else {
        CMainFrame::SetApplicationCommands({});
    }
}

bool CTZPopup2App::EnsureMainWindow() {
    if (!frame_) {
        auto* frame = new CMainFrame;
        // Closing deletes the window, and the QPointer turns null with it; the next call here then
        // makes a new window with a new number.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->CreateView(createControlWithView_);
        frame_ = frame;
        windowNumber_ = NextWindowNumber();
    }
    // Set even when the window already existed, so after a Command the last UnlockApp no longer
    // ends the program unless SetUserControl(false) follows.
    userControl_ = true;
    return true;
}

void CTZPopup2App::DestroyMainWindow() {
    delete frame_.data();
    frame_ = nullptr;
}

void CTZPopup2App::ActivateMainWindow() {
    if (frame_) frame_->ActivateMainWindow();
}

HRESULT CTZPopup2App::Command(BSTR text, BSTR enginePair) {
    EnsureMainWindow();
    ActivateMainWindow();
    if (!frame_) return S_OK;
    // A null BSTR has length 0, so a missing pair and an empty one both keep the current
    // selection.
    if (SysStringLen(enginePair) > 0) {
        try {
            if (!frame_->SelectEnginePair(ToNarrow(BstrView(enginePair), CP_ACP), true)) {
                client::Beep(client::BeepKind::kSimple);
                return S_OK;
            }
        } catch (HRESULT failure) {
            // SelectEnginePair reports this failure by throwing an HRESULT; it is turned into the
            // return value here so that it does not leave the call as an exception.
            return failure;
        }
    }
    frame_->SetSourceText(std::u16string(BstrView(text)));
    frame_->PostCommand(ID_LOOKUP_REQUEST);
    return S_OK;
}

void CTZPopup2App::Quit() {
    // Queued, so the caller's own call returns before the window closes. The lambda holds a
    // QPointer copy and does not depend on this object.
    if (frame_) QMetaObject::invokeMethod(frame_.data(), [frame = frame_] {
            if (frame) frame->close();
        }, Qt::QueuedConnection);
}

void CTZPopup2App::UnlockApp() {
    // Only the step to exactly zero counts: with two locks, the first release leaves 1 and does
    // nothing, the second may quit. Giving up user control when the count is already zero ends
    // nothing by itself.
    if (--locks_ == 0 && !userControl_) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
}

std::string CTZPopup2App::HelpFilePath(const std::string& programPath) {
    const std::size_t slash = programPath.find_last_of('/');
    const std::size_t dot = programPath.rfind('.');
    // A dot counts only after the last slash: "/opt/viewer.exe" gives "/opt/viewer.chm", but
    // "/opt/app.d/viewer" gives "/opt/app.d/viewer.chm".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? programPath.substr(0, dot) : programPath) + ".chm";
}

void CTZPopup2App::SetHelpOpener(std::function<bool(const std::string&)> opener) { HelpOpener() = std::move(opener); }

std::string AboutBoxText(const std::string& programPath) {
    std::string version;
    std::string description;
    applet::ReadVersionStrings(programPath, version, description);
    // A version of "--" is treated like an empty one.
    if (version.empty() || version == "--") return kViewerTitle;
    return std::string(kViewerTitle) + " (" + version + ")";
}

void CTZPopup2App::OnAppCommand(int command) {
    if (command == ID_HELP) {
        std::string path = HelpFilePath(applet::ProgramFilePath());
        // Without a help file of its own: the viewer's help page.
        if (!std::filesystem::exists(path)) {
            const std::string program = applet::ProgramFilePath();
            // Without a slash, npos + 1 wraps to 0 and the folder becomes relative to the current
            // directory.
            const std::string folder = program.substr(0, program.find_last_of('/') + 1) + applet::kHelpPageFolder;
            std::string page;
            // If no page is found either, path still names the .chm file and is opened as such.
            if (applet::FindHelpPage(folder, "TenzoDictViewer.htm", page)) path = page;
        }
        if (HelpOpener()) {
            HelpOpener()(path);
        } else {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        return;
    }
    if (command != ID_APP_ABOUT) return;
    QDialog about(frame_);
    about.setObjectName("AboutBox");
    about.setWindowTitle(QString::fromUtf8("バージョン情報"));
    auto* icon = new QLabel;
    icon->setPixmap(about.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    auto* text = new QLabel(QString::fromStdString(AboutBoxText(applet::ProgramFilePath())));
    text->setObjectName("control1001");
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    // The layout makes the labels and buttons children of the dialog, which destroys them when it
    // leaves scope after exec.
    auto* layout = new QVBoxLayout(&about);
    layout->addLayout(row);
    layout->addWidget(client::NewDictionaryCreditLabel());
    layout->addWidget(buttons);
    about.exec();
}

}  // namespace mv::dictviewer
