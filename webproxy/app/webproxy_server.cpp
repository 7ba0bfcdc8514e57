/*
 * Runs the proxy process in one of three ways chosen from its command line: register, unregister
 * or serve. Registration and removal go through the same two registry scripts and the type
 * library, one adding what the other takes away. Serving publishes a class object with COM, blocks
 * in the caller's main loop, then stops the application object's work before it withdraws the
 * class object. The startup switch is serving too, with one extra step that sets a proxy running
 * before the loop begins.
 */
#include "webproxy/app/webproxy_server.h"

#include <cctype>

#include MV_WEBPROXY_LINE_HEADER
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registry_resource.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/running_objects.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/session_end.h"
#include "platform/win32/resources.h"
#include "platform/win32/sync.h"
#include "webproxy/app/http_proxy_translation_app.h"
#if MV_WEBPROXY_MULTILINGUAL
#include "webproxy/tenzo/proxy_ui_language.h"
#endif

namespace mv::webproxy {

namespace {

constexpr unsigned short kClassScriptId = 1103;
constexpr unsigned short kAppIdScriptId = 120;

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F have where char is signed.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

HRESULT ApplyScript(unsigned short id, const std::string& programPath, bool registering) {
    return atl::ApplyRegistryScript(ThisModule(), id, programPath, registering);
}

// Keeps the separator: "/opt/proxy/server" gives "/opt/proxy/", and a bare file name gives an
// empty string.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The library is built in memory from the line's metadata; the program's own path is recorded as
// the file that holds it.
HRESULT RegisterTypeLibrary(const std::string& programPath) {
    ComPtr<ITypeLib> library;
    HRESULT result = atl::CreateTypeLib(line::TypeLibrary(), library.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    const std::u16string path = ToWide(programPath, CP_ACP);
    const std::u16string helpFolder = ToWide(FolderOf(programPath), CP_ACP);
    return RegisterTypeLib(library.Get(), path.c_str(), helpFolder.c_str());
}

// The running proxy's application object, else a new one.
ComPtr<line::RunningInterface> FindRunningProxyApp() {
    ComPtr<line::RunningInterface> app;
    ComPtr<IUnknown> active;
    const IID& iid = IidOf<line::RunningInterface>();
    if (SUCCEEDED(GetActiveObject(line::AppClassId(), nullptr, active.ReleaseAndGetAddressOf()))) {
        // An object without this interface leaves app null, so the caller tests the pointer before
        // using it.
        active->QueryInterface(iid, app.ReleaseAndGetVoidAddressOf());
        return app;
    }
    const HRESULT result = CoCreateInstance(line::AppClassId(), nullptr, CLSCTX_LOCAL_SERVER, iid,
                                            app.ReleaseAndGetVoidAddressOf());
    // Thrown as a plain HRESULT; RunWebProxyServer catches it and carries on to its loop.
    if (FAILED(result)) throw result;
    return app;
}

}  // namespace

ProxySwitch ScanProxyCommandLine(const std::string& commandLine) {
    std::size_t at = 0;
    while (at < commandLine.size()) {
        const char c = commandLine[at++];
        if (c != '-' && c != '/') continue;
        // A token ends at white space or at the next switch character, which is left unread to
        // open a token of its own. "-x/RegServer" gives "x", which is skipped, then "regserver";
        // the first dash of "--regserver" gives only an empty token.
        std::size_t end = at;
        while (end < commandLine.size() && !std::isspace(static_cast<unsigned char>(commandLine[end])) &&
               commandLine[end] != '-' && commandLine[end] != '/')
            ++end;
        const std::string token = Lower(commandLine.substr(at, end - at));
        at = end;
        if (token == "unregserver") return ProxySwitch::kUnregServer;
        if (token == "regserver") return ProxySwitch::kRegServer;
        if (token == "startup") return ProxySwitch::kStartup;
    }
    return ProxySwitch::kNone;
}

// Stops at the first step that fails; entries written by the steps before it stay.
int RegisterWebProxy(const std::string& programPath) {
    if (FAILED(ApplyScript(kAppIdScriptId, programPath, true))) return 1;
    if (FAILED(ApplyScript(kClassScriptId, programPath, true))) return 1;
    return FAILED(RegisterTypeLibrary(programPath)) ? 1 : 0;
}

// All three removals are tried whatever the others return, so a partly registered proxy is still
// cleared as far as possible.
int UnregisterWebProxy(const std::string& programPath) {
    const HRESULT appId = ApplyScript(kAppIdScriptId, programPath, false);
    const HRESULT classes = ApplyScript(kClassScriptId, programPath, false);
    const auto& library = line::TypeLibrary();
    const HRESULT typeLibrary =
        UnRegisterTypeLib(*library.libid, library.major_version, library.minor_version, library.lcid, SYS_WIN32);
    return FAILED(appId) || FAILED(classes) || FAILED(typeLibrary) ? 1 : 0;
}

int RunWebProxyServer(const std::string& commandLine, MainLoop& loop) {
    // Comes before the switch is acted on, since the registration paths also use COM;
    // CoUninitialize at the end is its pair on each path.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CExeModule& module = CExeModule::Instance();
    const ProxySwitch found = ScanProxyCommandLine(commandLine);
    int exitCode = 0;
    if (found == ProxySwitch::kRegServer) {
        exitCode = RegisterWebProxy(ModuleFileName(nullptr));
    } else if (found == ProxySwitch::kUnregServer) {
        exitCode = UnregisterWebProxy(ModuleFileName(nullptr));
    } else {
#if MV_WEBPROXY_MULTILINGUAL
        try {
            ChooseProxyUILanguage();
        } catch (...) {
            // Without the common preferences the texts stay English.
        }
#endif
        // Set before the class object is published, so that the module already has a loop to end
        // when a first client comes and goes.
        module.SetMainLoop(&loop);
        DWORD cookie = 0;
        HRESULT registered;
        {
            // This reference goes at the end of the block; COM holds its own until the class
            // object is revoked.
            ComPtr<IClassFactory> factory = MakeProxyAppClassFactory();
            registered = CoRegisterClassObject(line::AppClassId(), factory.Get(), CLSCTX_LOCAL_SERVER,
                                               REGCLS_MULTIPLEUSE, &cookie);
        }
        if (found == ProxySwitch::kStartup) {
            try {
                // Done after the class object is registered, so a new application object can come
                // from this very process.
                ComPtr<line::RunningInterface> app = FindRunningProxyApp();
                if (app) app->put_Running(1);
            } catch (...) {
                // The loop still runs: a client may start the proxy later.
            }
        }
#if !MV_WEBPROXY_MULTILINGUAL
        // Other programs look for it; it lasts as long as the process.
        static_cast<void>(CreateMutexA(nullptr, TRUE, "PiloTQWebProxyServer"));
#endif
        {
            // SIGTERM ends the proxy as its last client would: the loop ends,
            // then the listener, the connections and their engines stop and
            // the class object is withdrawn.
            SessionEndWatcher sessionEnd([&loop] { loop.Quit(); });
            loop.Run();
        }
        StopRunningForExit();
        if (SUCCEEDED(registered)) CoRevokeClassObject(cookie);
        // The loop belongs to the caller and the module is never destroyed, so the pointer must
        // not outlive this call.
        module.SetMainLoop(nullptr);
    }
    CoUninitialize();
    return exitCode;
}

}  // namespace mv::webproxy
