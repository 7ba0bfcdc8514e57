#pragma once
// Calls between processes. An object handed to another process stays where
// it lives; the other process holds a proxy that sends each call over the
// connection between the two, where a stub makes the real call. Proxies and
// stubs come from the interface descriptions: the generated code registers a
// proxy class per interface (RegisterInterfaceProxy) whose methods hand their
// arguments to InterfaceProxy::Call, and the stub side reads the same
// member tables. Values cross as the wire format says (wire.h).
//
// References: each reference that crosses is counted for the receiving
// connection; a proxy's last Release returns them all. A connection that
// closes (the peer ended, crashed, or sent a damaged message) releases every
// reference its peer held, and the proxies it carried answer
// RPC_E_DISCONNECTED from then on, never hanging.
//
// Calls run on a pool of worker threads of the multithreaded apartment that
// grows when all are busy, so a call may call back into its caller's process.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/atl/dispatch/interface_info.h"
#include "platform/com/unknown.h"

inline constexpr HRESULT CO_E_SERVER_STOPPING = static_cast<HRESULT>(0x80080008u);

// FALSE when the object is a proxy whose process is gone or whose connection
// broke; TRUE for a live proxy and for an object of this process. A client
// waiting for a callback of another process checks it now and then, so that
// its wait ends when the other process dies.
BOOL CoIsHandlerConnected(IUnknown* object);

namespace mv::com {

class ProxyManager;

// The part of a generated proxy that is not the interface itself.
class InterfaceProxy {
public:
    InterfaceProxy(ProxyManager* manager, const atl::InterfaceInfo* info) : manager_(manager), info_(info) {}
    virtual ~InterfaceProxy() = default;
    InterfaceProxy(const InterfaceProxy&) = delete;
    InterfaceProxy& operator=(const InterfaceProxy&) = delete;

    // The proxy as the interface it implements.
    virtual IUnknown* ProxyInterface() = 0;
    const atl::InterfaceInfo& ProxyInfo() const { return *info_; }

protected:
    IUnknown* ProxyOuter() const;
    // Sends member memberIndex of the interface with its arguments, given as
    // the metadata's call thunks take them, and waits for the answer.
    HRESULT ProxyCall(std::uint32_t memberIndex, void* const* args);

private:
    ProxyManager* manager_;
    const atl::InterfaceInfo* info_;
};

using ProxyFactory = InterfaceProxy* (*)(ProxyManager* manager);

// Makes proxies of the interface possible; the first registration of an IID wins.
void RegisterInterfaceProxy(const atl::InterfaceInfo* info, ProxyFactory factory);
// The interface's metadata and proxy maker, or false when it was never registered.
bool FindInterfaceProxy(REFIID iid, const atl::InterfaceInfo** info, ProxyFactory* factory);

// Whether CLSCTX_LOCAL_SERVER activation starts (or reaches) the registered
// program in its own process. Off by default: the server's library is then
// loaded into the caller. $MEROVANCE_LOCAL_SERVERS=process turns it on for a
// process, and so does SetLocalServersRunApart(true).
bool LocalServersRunApart();
void SetLocalServersRunApart(bool apart);

// How long a client waits for a started server to offer its class
// ($MEROVANCE_COM_SERVER_TIMEOUT_MS, default 30 s).
unsigned LocalServerStartTimeoutMs();

// The class object of a registered local server in its own process: the
// running server is reached, or the program on its LocalServer32 command line
// is started with "-Embedding" and waited for. CO_E_SERVER_EXEC_FAILURE when
// it cannot be started or does not offer the class within the time-out.
HRESULT GetRemoteClassObject(REFCLSID clsid, const std::string& programCommandLine, REFIID riid, void** object);

// Serving: a class object registered for CLSCTX_LOCAL_SERVER is offered at
// the class's endpoint while it is registered and not suspended.
void OfferClassObject(DWORD cookie, REFCLSID clsid);
void WithdrawClassObject(DWORD cookie);
void SetClassObjectsOffered(bool offered);
// How a server started for a client ends when no client is connected to it
// for a few seconds (set by the process's server module; a module's end when
// its last lock goes). Only a process started by activation watches.
void SetUnusedServerEnd(std::function<void()> end);
// The class object this process serves for a client (activation's table);
// CO_E_SERVER_STOPPING while the class objects are suspended. `apartment`
// (if given) receives the single-threaded apartment that registered it, whose
// thread makes its objects, or 0.
HRESULT ServedClassObject(REFCLSID clsid, REFIID riid, void** object, DWORD* apartment = nullptr);

// The user's shared running-object table (running_objects.h): an entry is a
// file in the runtime folder naming the registering process, which answers
// for its objects at its own endpoint.
// Publishes an entry of this process; true when a live entry of another
// process holds the name already (that one keeps answering first).
bool PublishRunningObject(const std::string& name, DWORD registration);
void WithdrawRunningObject(const std::string& name, DWORD registration);
// The object of the oldest live entry of another process, through a proxy;
// MK_E_UNAVAILABLE when there is none. Entries of processes that ended are
// removed on the way.
HRESULT FindRunningObject(const std::string& name, IUnknown** object);

}  // namespace mv::com
