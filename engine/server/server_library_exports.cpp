// The exports of the engine's server library: the class object that
// activation asks for when it loads the library beside the registered
// program, and the entry of that program.

#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/server/engine_identity.h"
#include "engine/server/engine_program_entry.h"
#include "engine/server/engine_server.h"
#include "engine/server/engine_server_module.h"
#include "engine/server/translation_engine.h"
#include "interfaces/engine.h"
#include "platform/atl/server/class_factory.h"
#include "platform/win32/module.h"
#include "platform/win32/sync.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

MV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_TranslationEngine) return CLASS_E_CLASSNOTAVAILABLE;
    mv::InstallDictionaryBrowsing();
    return mv::atl::ClassFactory<mv::TranslationEngine>::Create()->QueryInterface(riid, object);
}

MV_EXPORT HRESULT DllCanUnloadNow() { return mv::EngineServerModule::Instance().LockCount() == 0 ? S_OK : S_FALSE; }

MV_EXPORT int TranslationEngineProgramMain(int argc, char** argv) {
    // A line that marks its running engines does so before anything else, on
    // every start; the handle is never closed, so the mark lasts as long as
    // the process.
    if (mv::engine_line::kRunningMutexName[0] != '\0') {
        static_cast<void>(CreateMutexA(nullptr, TRUE, mv::engine_line::kRunningMutexName));
    }
    mv::InstallDictionaryBrowsing();
    mv::SetCommandLine(argc, argv);
    return mv::WinMain(mv::ThisModule(), nullptr, GetCommandLineA(), 1);
}
