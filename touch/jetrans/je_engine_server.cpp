/*
 * Connects the engine class to the shared COM server start-up code. The factory, the lock count
 * and the program run all use one module object.
 */
#include "touch/jetrans/je_engine_server.h"

#include "examples/applet/com_server_start.h"
#include "platform/atl/server/class_factory.h"
#include "platform/atl/server/server_module.h"
#include "platform/win32/module.h"
#include "touch/jetrans/je_translation_engine.h"

namespace mv::jetrans {
namespace {

constexpr WORD kServerScript = 101;

applet::ServingLoopModule& Module() {
    static applet::ServingLoopModule module;
    return module;
}

}  // namespace

ComPtr<IClassFactory> MakeJETranslationEngineFactory() {
    // Called for its side effect: the static module is constructed before the factory, even when
    // activation has not gone through RunJETransEngine.
    Module();
    return atl::ClassFactory<JETranslationEngine>::Create();
}

LONG JEServerLockCount() { return Module().LockCount(); }

int RunJETransEngine(int argc, char** argv) {
    applet::ComServerDescription description;
    description.scripts = {kServerScript};
    description.resources = ThisModule();
    description.objects = {{CLSID_JETranslationEngine, &MakeJETranslationEngineFactory}};
    return applet::RunComServerProgram(description, Module(), argc, argv);
}

}  // namespace mv::jetrans
