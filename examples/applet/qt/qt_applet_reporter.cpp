/*
 * Shows a Win32-style message box as a modal QMessageBox and answers with the Win32 button id, so
 * callers go on comparing with IDYES, IDNO, IDCANCEL and IDOK. The style word is read in parts:
 * one group of bits picks the icon, another the buttons, and a flag outside both the modality.
 */
#include "examples/applet/qt/qt_applet_reporter.h"

#include <QApplication>
#include <QMessageBox>

namespace mv::applet {

int QtAppletReporter::ShowMessage(const std::string& text, const std::string& caption, UINT style) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    // The masked value is compared whole because the icon codes share bits: MB_ICONWARNING (0x30)
    // holds those of MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20).
    switch (style & 0xF0) {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    switch (style & 0xF) {
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        // A button set other than the two above gets a lone OK, and so returns IDOK.
        default:
            box.setStandardButtons(QMessageBox::Ok);
            break;
    }
    if (style & MB_SYSTEMMODAL) box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

void QtAppletReporter::Beep(UINT /*type*/) { QApplication::beep(); }

}  // namespace mv::applet
