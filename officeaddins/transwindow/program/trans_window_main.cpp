// The stand-in translation windows "PiloTQStopper.Application" and
// "PiloTWStopper.Application": one Qt program that COM starts and that ends
// when its last client lets go.

#include "examples/applet/qt/qt_com_server.h"
#include "officeaddins/transwindow/stopper_window.h"

int main(int argc, char** argv) {
    using namespace mv;
    constexpr WORD kServerScript = 101;
    static applet::ServingLoopModule module;
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.objects = {{CLSID_PiloTQStopper, [] { return officeaddins::MakeStopperFactory(0); }},
                           {CLSID_PiloTWStopper, [] { return officeaddins::MakeStopperFactory(1); }}};
    return applet::RunQtComServerProgram(description, module, argc, argv);
}
