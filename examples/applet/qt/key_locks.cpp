/*
 * Asks the X server for the lock indicators through a replaceable query, and shows the answers as
 * two status bar labels. AddLockIndicators must fill the array before UpdateLockIndicators reads
 * it.
 */
#include "examples/applet/qt/key_locks.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace mv::applet {

namespace {

bool DisplayKeyLock(int lock) {
    // The interface is null when Qt does not run on X11, and the lock then counts as off.
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return false;
    Display* display = x11->display();
    // True asks for an existing atom only, so an unknown indicator name gives None.
    const Atom name = XInternAtom(display, lock == 0 ? "Caps Lock" : "Num Lock", True);
    if (name == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr)) return false;
    return on;
}

KeyLockQuery& Query() {
    static KeyLockQuery query = DisplayKeyLock;
    return query;
}

}  // namespace

bool KeyLockOn(int lock) { return Query()(lock); }

void SetKeyLockQuery(KeyLockQuery query) { Query() = query ? std::move(query) : KeyLockQuery(DisplayKeyLock); }

void AddLockIndicators(QStatusBar* bar, QLabel* (&locks)[2]) {
    for (int i = 0; i < 2; ++i) {
        // The array index doubles as the lock number passed to KeyLockOn.
        locks[i] = new QLabel(QString::fromLatin1(i == 0 ? "CAP" : "NUM"));
        locks[i]->setObjectName(QString::fromLatin1(i == 0 ? "indicatorCaps" : "indicatorNum"));
        locks[i]->setMinimumWidth(locks[i]->sizeHint().width() + 8);
        locks[i]->setAlignment(Qt::AlignCenter);
        // The status bar takes ownership of the label.
        bar->addPermanentWidget(locks[i]);
    }
}

void UpdateLockIndicators(QLabel* const (&locks)[2]) {
    for (int i = 0; i < 2; ++i) locks[i]->setEnabled(KeyLockOn(i));
}

}  // namespace mv::applet
