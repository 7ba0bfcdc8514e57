/*
 * Turns the command line into one of three courses: write the registry entries, remove them, or
 * serve. Registration applies two registry scripts and then the type library, and the resulting
 * HRESULT becomes the exit code. Serving gives the module the caller's loop, offers the class
 * object, may start the proxy through an ordinary COM activation, and then blocks until the loop
 * quits. The loop has to be set before the server object is first referenced, because the module
 * ends it when the last lock goes.
 */
#include "mailproxy/app/mail_proxy_server.h"

#include <cctype>

#include "interfaces/mailproxy.h"
#include "interfaces/mailproxy_dispatch.h"
#include "mailproxy/app/com_pilo_mail_proxy.h"
#include "platform/atl/dispatch/metadata_type_info.h"
#include "platform/atl/registrar/registry_resource.h"
#include "platform/com/activation.h"
#include "platform/com/apartment.h"
#include "platform/com/type_library.h"
#include "platform/win32/codepage.h"
#include "platform/win32/module.h"
#include "platform/win32/sync.h"

namespace mv::mail {

namespace {

constexpr unsigned short kAppIdScriptId = 100;
constexpr unsigned short kClassScriptId = 102;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

HRESULT ApplyScript(unsigned short id, const std::string& programPath, bool registering) {
    return atl::ApplyRegistryScript(ThisModule(), id, programPath, registering);
}

// Keeps the final separator, so "/opt/app/prog" gives "/opt/app/"; a path without a separator
// gives an empty folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HRESULT RegisterTypeLibrary(const std::string& programPath) {
    ComPtr<ITypeLib> library;
    HRESULT result = atl::CreateTypeLib(interfaces::kPILOMAILPROXYLib, library.ReleaseAndGetAddressOf());
    if (FAILED(result)) return result;
    const std::u16string path = ToWide(programPath, CP_ACP);
    const std::u16string helpFolder = ToWide(FolderOf(programPath), CP_ACP);
    return RegisterTypeLib(library.Get(), path.c_str(), helpFolder.c_str());
}

// Success codes other than S_OK, such as S_FALSE, also become 0.
int ExitCode(HRESULT result) { return SUCCEEDED(result) ? 0 : static_cast<int>(result); }

}  // namespace

MailProxySwitch ScanMailProxyCommandLine(const std::string& commandLine) {
    // Each "-" or "/" is tried in turn against everything behind it: "/Startup /RegServer" fails
    // at the first slash with "startup /regserver" and gives kRegServer at the second.
    for (std::size_t at = 0; at < commandLine.size(); ++at) {
        if (commandLine[at] != '-' && commandLine[at] != '/') continue;
        std::string rest = Lower(commandLine.substr(at + 1));
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back()))) rest.pop_back();
        if (rest == "unregserver") return MailProxySwitch::kUnregServer;
        if (rest == "regserver") return MailProxySwitch::kRegServer;
        if (rest == "startup") return MailProxySwitch::kStartup;
    }
    return MailProxySwitch::kNone;
}

int RegisterMailProxy(const std::string& programPath) {
    // The first failure ends the sequence and is the one reported; what was written before it
    // stays.
    HRESULT result = ApplyScript(kAppIdScriptId, programPath, true);
    if (SUCCEEDED(result)) result = ApplyScript(kClassScriptId, programPath, true);
    if (SUCCEEDED(result)) result = RegisterTypeLibrary(programPath);
    return ExitCode(result);
}

int UnregisterMailProxy(const std::string& programPath) {
    // Both scripts run even if the first one fails, so that as much as possible is removed; the
    // AppID failure is reported before the class failure.
    const HRESULT appId = ApplyScript(kAppIdScriptId, programPath, false);
    const HRESULT classes = ApplyScript(kClassScriptId, programPath, false);
    return ExitCode(FAILED(appId) ? appId : classes);
}

int RunMailProxyServer(const std::string& commandLine, MainLoop& loop) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MailProxyModule& module = MailProxyModule::Instance();
    const MailProxySwitch found = ScanMailProxyCommandLine(commandLine);
    int exitCode = 0;
    if (found == MailProxySwitch::kRegServer) {
        exitCode = RegisterMailProxy(ModuleFileName(nullptr));
    } else if (found == MailProxySwitch::kUnregServer) {
        exitCode = UnregisterMailProxy(ModuleFileName(nullptr));
    } else {
        module.SetMainLoop(&loop);
        DWORD cookie = 0;
        HRESULT registered;
        {
            // The block drops the local reference before the loop starts, so that it does not hold
            // the class object through the whole run.
            ComPtr<IClassFactory> factory = MakeMailProxyClassFactory();
            registered = CoRegisterClassObject(CLSID_ComPiloMailProxy, factory.Get(), CLSCTX_LOCAL_SERVER,
                                               REGCLS_MULTIPLEUSE, &cookie);
        }
        if (found == MailProxySwitch::kStartup) {
            // A failure leaves a plain server: a client may start the proxy later.
            ComPtr<IPiloMailProxy> proxy;
            if (SUCCEEDED(CoCreateInstance(CLSID_ComPiloMailProxy, nullptr, CLSCTX_LOCAL_SERVER, IID_IPiloMailProxy,
                                           proxy.ReleaseAndGetVoidAddressOf())))
                proxy->put_Running(1);
        }
        // Other programs test the name to see whether the proxy runs; the
        // handle lasts as long as the process.
        static_cast<void>(CreateMutexA(nullptr, TRUE, "PiloMailProxy"));
        loop.Run();
        if (SUCCEEDED(registered)) CoRevokeClassObject(cookie);
        // The loop belongs to the caller and may be gone after this call, while the module lasts
        // as long as the process.
        module.SetMainLoop(nullptr);
    }
    CoUninitialize();
    return exitCode;
}

}  // namespace mv::mail
