#include "examples/keywords/key_words_server.h"

#include "examples/keywords/pilo_key_words.h"
#include "interfaces/keywords_dispatch.h"
#include "platform/com/activation.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/threads.h"

namespace mv::keywords {
namespace {

constexpr WORD kServerScript = 100;
constexpr WORD kVersionScript = 103;

// Made while the program starts, so that it is the process's current module.
[[maybe_unused]] KeyWordsModule& startupModule = KeyWordsModule::Instance();

}  // namespace

KeyWordsModule& KeyWordsModule::Instance() {
    // Never destroyed: objects released while the process ends may still unlock it.
    static KeyWordsModule* module = new KeyWordsModule();
    return *module;
}

void KeyWordsModule::OnLastUnlock() {
    const DWORD thread = mainThread_.load();
    if (thread == 0) return;
    if (CoSuspendClassObjects() == S_OK) PostThreadMessageA(thread, WM_QUIT, 0, 0);
}

const applet::ComServerDescription& KeyWordsServerDescription() {
    static const applet::ComServerDescription description = [] {
        applet::ComServerDescription d;
        // Script 100 is the engine class's script as well.
        d.scripts = {kServerScript, kVersionScript};
        d.resources = ThisModule();
        d.typeLibrary = &interfaces::kPiloKeyWordsLib;
        d.objects = {{CLSID_CPiloKeyWords, &MakeKeyWordsClassFactory},
                     {CLSID_PiloVIWVersion, &MakeVersionClassFactory}};
        return d;
    }();
    return description;
}

int RunKeyWords(int argc, char** argv) {
    SetCommandLine(argc, argv);
    KeyWordsModule& module = KeyWordsModule::Instance();
    applet::ComServer server;
    // The loop's thread is known before any object can be made and released.
    module.SetMainThread(GetCurrentThreadId());
    switch (server.Start(KeyWordsServerDescription(), GetCommandLineA(), ModuleFileName(nullptr))) {
        case applet::ComServerStartResult::kFailed:
            module.SetMainThread(0);
            return 1;
        case applet::ComServerStartResult::kSwitchDone:
            module.SetMainThread(0);
            return SUCCEEDED(server.SwitchResult()) ? 0 : static_cast<int>(server.SwitchResult());
        case applet::ComServerStartResult::kServing:
            break;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    module.SetMainThread(0);
    server.Exit();
    return 0;
}

}  // namespace mv::keywords
