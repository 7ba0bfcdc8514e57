/*
 * Registers, unregisters or serves a COM program, as its command line asks. RunComServerProgram
 * prepares the thread's message queue, has ComServer::Start join COM and either carry out a
 * registration switch or offer the class objects, and runs the serving loop only for a start made
 * by COM. The default loop ends when the module's last unlock posts WM_QUIT to the thread in
 * mainThread, after which Exit withdraws the class objects and leaves COM.
 */
#include "examples/applet/com_server_start.h"

#include <cctype>

#include "examples/applet/version_strings.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registrar.h"
#include "platform/atl/server/server_command_line.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/text.h"
#include "platform/win32/threads.h"

namespace mv::applet {

namespace {

HRESULT ApplyScripts(const ComServerDescription& description, const std::string& programPath, bool registering) {
    HRESULT first = S_OK;
    for (WORD id : description.scripts) {
        atl::Registrar registrar;
        registrar.AddReplacement("MODULE", programPath);
        const HRESULT result = registering ? registrar.RegisterResource(description.resources, id)
                                           : registrar.UnregisterResource(description.resources, id);
        // Keeps the first failure as the result, so that a later success or another error during
        // removal does not hide it.
        if (FAILED(result) && SUCCEEDED(first)) first = result;
        // Registration stops at the first failing script; removal goes on.
        if (FAILED(result) && registering) return result;
    }
    return first;
}

// The separator stays: "/opt/a/prog" gives "/opt/a/", and a bare name gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

HRESULT RegisterComServer(const ComServerDescription& description, const std::string& programPath) {
    HRESULT result = ApplyScripts(description, programPath, true);
    if (FAILED(result) || !description.typeLibrary) return result;
    ComPtr<ITypeLib> library;
    result = atl::CreateTypeLib(*description.typeLibrary, library.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    const std::u16string path = ToWide(programPath, CP_ACP);
    const std::u16string helpFolder = ToWide(FolderOf(programPath), CP_ACP);
    return RegisterTypeLib(library.Get(), path.c_str(), helpFolder.c_str());
}

HRESULT UnregisterComServer(const ComServerDescription& description, const std::string& programPath) {
    return ApplyScripts(description, programPath, false);
}

bool StartedByCom(const char* commandLine) {
    if (!commandLine) return false;
    for (const char* p = commandLine; *p; ++p) {
        // A switch must open the line or follow white space, so the hyphen in "my-Embedding" does
        // not count.
        if ((*p != '-' && *p != '/') || (p != commandLine && !std::isspace(static_cast<unsigned char>(p[-1])))) continue;
        const char* word = p + 1;
        const char* end = word;
        while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
        // The whole word is compared, without regard to case: "/embedding" matches, "-Embedding2"
        // does not.
        const std::string token(word, end);
        if (lstrcmpiA(token.c_str(), "Embedding") == 0 || lstrcmpiA(token.c_str(), "Automation") == 0) return true;
    }
    return false;
}

ComServerStartResult ComServer::Start(const ComServerDescription& description, const char* commandLine,
                                      const std::string& programPath) {
    if (FAILED(CoInitialize(nullptr))) return ComServerStartResult::kFailed;
    joined_ = true;
    // The thread's queue exists before the class objects are offered, so that
    // every call into this single-threaded apartment waits for its loop.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    switch (FindServerSwitch(commandLine)) {
        case ServerSwitch::kUnregServer:
            switchResult_ = UnregisterComServer(description, programPath);
            Exit();
            return ComServerStartResult::kSwitchDone;
        case ServerSwitch::kRegServer:
            switchResult_ = RegisterComServer(description, programPath);
            Exit();
            return ComServerStartResult::kSwitchDone;
        case ServerSwitch::kNone:
            break;
    }
    // A class without a factory, or whose registration fails, is skipped; cookies_ holds just the
    // registrations that Exit has to revoke.
    for (const ComServerClass& object : description.objects) {
        DWORD cookie = 0;
        ComPtr<IClassFactory> factory = object.makeFactory();
        if (factory && SUCCEEDED(CoRegisterClassObject(object.clsid, factory.Get(), CLSCTX_LOCAL_SERVER,
                                                       REGCLS_MULTIPLEUSE, &cookie))) {
            cookies_.push_back(cookie);
        }
    }
    return ComServerStartResult::kServing;
}

// May be called again: the emptied cookie list and the cleared joined_ turn a second call into
// nothing, so CoUninitialize runs once for the one CoInitialize.
void ComServer::Exit() {
    if (!cookies_.empty()) {
        // Suspending first keeps new activations from reaching one class while the others are
        // being revoked. Revoking must come before CoUninitialize.
        CoSuspendClassObjects();
        for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
        cookies_.clear();
    }
    if (joined_) {
        joined_ = false;
        CoUninitialize();
    }
}

void ServingLoopModule::OnLastUnlock() {
    // A zero thread number means no program loop is there to stop, and nothing is posted.
    if (const DWORD thread = mainThread.load()) PostThreadMessageA(thread, WM_QUIT, 0, 0);
}

int RunComServerProgram(const ComServerDescription& description, ServingLoopModule& module, int argc, char** argv) {
    return RunComServerProgram(description, module, argc, argv, [] {
        // WM_QUIT makes GetMessageA return 0 and an error makes it return -1; either ends the
        // loop.
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        return 0;
    });
}

int RunComServerProgram(const ComServerDescription& description, ServingLoopModule& module, int argc, char** argv,
                        const std::function<int()>& serve) {
    SetCommandLine(argc, argv);
    const char* commandLine = GetCommandLineA();
    MSG message;
    // PostThreadMessageA fails for a thread without a queue, so the queue is made before
    // mainThread is published to OnLastUnlock.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    module.mainThread = GetCurrentThreadId();
    ComServer server;
    const ComServerStartResult start = server.Start(description, commandLine, ProgramFilePath());
    int status = 0;
    if (start == ComServerStartResult::kFailed) {
        status = 1;
    } else if (start == ComServerStartResult::kSwitchDone) {
        status = SUCCEEDED(server.SwitchResult()) ? 0 : 1;
    } else if (StartedByCom(commandLine)) {
        // Without the COM switch the program does not serve: it goes straight on to Exit with
        // status 0.
        status = serve();
    }
    // Cleared before Exit, so that a last unlock while the class objects are revoked posts no
    // stray WM_QUIT.
    module.mainThread = 0;
    server.Exit();
    return status;
}

}  // namespace mv::applet
