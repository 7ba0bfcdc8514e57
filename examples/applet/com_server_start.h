#pragma once
// The COM server start of the add-in line's desktop programs. At every start
// the program joins COM and reads its command line: "RegServer" applies its
// registry scripts in order (with %MODULE% the program path) and registers
// its type library, "UnregServer" removes the scripts' keys in the same order
// and leaves the type library; either ends the start. Otherwise the class
// objects of its object map are registered as local servers for multiple use.
// The switch is the whole rest of the line after "-" or "/", in any case.

#include <functional>
#include <string>
#include <vector>

#include <atomic>

#include "platform/atl/dispatch/interface_info.h"
#include "platform/atl/server/server_module.h"
#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

namespace mv::applet {

struct ComServerClass {
    CLSID clsid;
    ComPtr<IClassFactory> (*makeFactory)();
};

struct ComServerDescription {
    std::vector<WORD> scripts;                           // REGISTRY resources, in order
    const atl::TypeLibraryInfo* typeLibrary = nullptr;  // registered by "RegServer"
    std::vector<ComServerClass> objects;                 // the object map
    HMODULE resources = nullptr;                         // the scripts' module; null: the program
};

enum class ComServerStartResult {
    kServing,     // class objects registered (a failed registration is not reported)
    kSwitchDone,  // a registration switch ran; the start ends
    kFailed,      // COM could not be joined
};

class ComServer {
public:
    ComServer() = default;
    ~ComServer() { Exit(); }
    ComServer(const ComServer&) = delete;
    ComServer& operator=(const ComServer&) = delete;

    ComServerStartResult Start(const ComServerDescription& description, const char* commandLine,
                               const std::string& programPath);
    // The result of the registration switch that ran.
    HRESULT SwitchResult() const { return switchResult_; }
    // How many class objects are registered.
    std::size_t RegisteredCount() const { return cookies_.size(); }

    // The end of the program: class objects suspended, revoked in map order,
    // COM left. Does nothing after the first call.
    void Exit();

private:
    std::vector<DWORD> cookies_;
    bool joined_ = false;
    HRESULT switchResult_ = S_OK;
};

// The registration switches by themselves.
HRESULT RegisterComServer(const ComServerDescription& description, const std::string& programPath);
HRESULT UnregisterComServer(const ComServerDescription& description, const std::string& programPath);

// Whether COM started the program: "Embedding" or "Automation" after "-" or
// "/" as a word of the command line, in any case.
bool StartedByCom(const char* commandLine);

// The lock count of a server that lives only for its clients: the last
// unlock ends the serving loop of RunComServerProgram.
class ServingLoopModule final : public atl::ServerModule {
public:
    std::atomic<DWORD> mainThread{0};

protected:
    void OnLastUnlock() override;
};

// The whole program of such a server: the registration switches (exit
// status 0 when they succeeded), or, when COM started it, serving until the
// module's last lock is gone; 1 when COM could not be joined.
int RunComServerProgram(const ComServerDescription& description, ServingLoopModule& module, int argc, char** argv);
// The same with `serve` in place of the platform's message loop (a Qt
// program runs Qt's loop there); its result is the exit status.
int RunComServerProgram(const ComServerDescription& description, ServingLoopModule& module, int argc, char** argv,
                        const std::function<int()>& serve);

}  // namespace mv::applet
