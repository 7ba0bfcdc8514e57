/*
 * Gives RunComServerProgram a serving loop that builds the Qt application, then the COM pump, and
 * returns Qt's exit code.
 */
#include "examples/applet/qt/qt_com_server.h"

#include <QApplication>

#include "examples/applet/qt/com_message_pump.h"
#include "platform/com/remote/remote.h"

namespace mv::applet {

int RunQtComServerProgram(const ComServerDescription& description, ServingLoopModule& module, int argc, char** argv) {
    return RunComServerProgram(description, module, argc, argv, [argc, argv]() mutable {
        com::SetLocalServersRunApart(true);
        QApplication application(argc, argv);
        // Closing a window must not end a server its clients still hold.
        QApplication::setQuitOnLastWindowClosed(false);
        ComMessagePump pump;
        return application.exec();
    });
}

}  // namespace mv::applet
