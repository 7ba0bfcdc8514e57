/*
 * Builds an empty titled frame. Closing it hides it rather than destroying it, and quits the Qt
 * event loop only while the application reports user control.
 */
#include "addinsetup/program/addin_setup_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QString>

#include "addinsetup/addin_setup_app.h"
#include "addinsetup/addin_setup_doc.h"

namespace mv::addinsetup {

AddinSetupFrame::AddinSetupFrame(CPiloAddinSetupApp& app) : app_(app) {
    setWindowTitle(QString::fromStdString(LoadAddinString(kTitleString)));
    resize(520, 400);
}

void AddinSetupFrame::closeEvent(QCloseEvent* event) {
    event->accept();
    hide();
    if (app_.UserControl()) QCoreApplication::quit();
}

}  // namespace mv::addinsetup
