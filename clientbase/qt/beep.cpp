/*
 * Passes a beep to the installed handler or, without one, sounds QApplication's beep, which is the
 * same for both kinds.
 */
#include "clientbase/qt/beep.h"

#include <QApplication>

namespace mv::client {

namespace {

std::function<void(BeepKind)>& Handler() {
    static std::function<void(BeepKind)> handler;
    return handler;
}

}  // namespace

void Beep(BeepKind kind) {
    if (Handler()) {
        Handler()(kind);
    } else {
        QApplication::beep();
    }
}

void SetBeepHandler(std::function<void(BeepKind)> handler) { Handler() = std::move(handler); }

}  // namespace mv::client
