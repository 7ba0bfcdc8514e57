// The add-in button utility "TenzoAddinBtnUtil.Application": a Qt program
// that COM starts and that ends when no client holds it and its window is
// closed.

#include "examples/applet/qt/qt_com_server.h"
#include "officeaddins/buttonutility/button_utility.h"

int main(int argc, char** argv) {
    using namespace mv;
    constexpr WORD kServerScript = 101;
    static applet::ServingLoopModule module;
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.objects = {{CLSID_TenzoAddinBtnUtil, &officeaddins::MakeButtonUtilityFactory}};
    return applet::RunQtComServerProgram(description, module, argc, argv);
}
