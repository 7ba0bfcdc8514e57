#include "examples/browser/program/browser_main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>

#include "examples/browser/example_browser_app.h"
#include "examples/browser/program/about_dialog.h"

namespace mv::examples {

namespace {
constexpr UINT ID_APP_ABOUT = 57664;
}

BrowserMainFrame::BrowserMainFrame(CPiloExampleBrowserApp& app) : app_(app) {
    setWindowTitle(QString::fromUtf8("例文ブラウザ"));
    resize(720, 520);
    QMenu* help = menuBar()->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    help->addAction(QString::fromUtf8("バージョン情報(&A)..."), this, [this] { OnCommand(ID_APP_ABOUT); });
}

void BrowserMainFrame::OnCommand(UINT command) {
    switch (command) {
        case ID_INITIALIZE:
            ++initializations_;
            break;
        case ID_AUTOSEARCH:
            ++autoSearches_;
            lastAutoSearch_ = app_.AutoSearchText();
            break;
        case ID_APP_ABOUT:
            ShowAboutBox();
            break;
        default:
            break;
    }
}

void BrowserMainFrame::ShowAboutBox() {
    CAboutDlg about(this);
    about.exec();
}

void BrowserMainFrame::closeEvent(QCloseEvent* event) {
    // While COM clients hold the application, closing hides it and hands
    // control back to them; the last release then ends it.
    if (app_.Locks() > 0) {
        app_.SetUserControl(false);
        hide();
        event->ignore();
        return;
    }
    event->accept();
    // Closed by the user or by Quit with nothing holding it: the application ends.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}  // namespace mv::examples
