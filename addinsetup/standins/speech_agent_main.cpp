// The speech agent "TenzoAgent.TenzoSpeech": a Qt program that COM starts and
// that ends when no client holds it and its settings window is closed.

#include "addinsetup/standins/speech_agent.h"
#include "examples/applet/qt/qt_com_server.h"

int main(int argc, char** argv) {
    using namespace mv;
    constexpr WORD kServerScript = 101;
    static applet::ServingLoopModule module;
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.objects = {{CLSID_TenzoSpeech, &addinsetup::MakeTenzoSpeechFactory}};
    return applet::RunQtComServerProgram(description, module, argc, argv);
}
