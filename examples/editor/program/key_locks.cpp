/*
 * Answers key lock queries through one replaceable function, which by default reads the X server's
 * named keyboard indicators.
 */
#include "examples/editor/program/key_locks.h"

#include <QGuiApplication>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace mv::examples {

namespace {

bool DisplayKeyLock(int lock) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return false;
    Display* display = x11->display();
    // True asks only for an atom that already exists, so an unknown indicator name gives None
    // instead of a new atom.
    const Atom name = XInternAtom(display, lock == 0 ? "Caps Lock" : "Num Lock", True);
    if (name == None) return false;
    Bool on = False;
    if (!XkbGetNamedIndicator(display, name, nullptr, &on, nullptr, nullptr)) return false;
    return on;
}

KeyLockQuery& Query() {
    // A function-local static, so it is ready on first use, whichever caller comes first.
    static KeyLockQuery query = DisplayKeyLock;
    return query;
}

}  // namespace

bool KeyLockOn(int lock) { return Query()(lock); }

void SetKeyLockQuery(KeyLockQuery query) { Query() = query ? std::move(query) : KeyLockQuery(DisplayKeyLock); }

}  // namespace mv::examples
