#pragma once
// One connection between two processes, the same on both ends: it carries
// the calls of this side's proxies to the peer's objects and the peer's calls
// to the objects this side exported. A reader thread takes each frame: an
// answer goes to the thread waiting for it, a call to the worker pool. A
// damaged frame closes the connection.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/remote/remote.h"
#include "platform/com/remote/wire.h"

namespace mv::com {

class Connection final : public std::enable_shared_from_this<Connection>, public wire::InterfaceMarshaller {
public:
    // Takes the connected socket and starts reading.
    static std::shared_ptr<Connection> Start(int socket);
    ~Connection();

    bool IsConnected() const;
    // Closes the socket: the reader ends, waiting calls fail, the peer's references go.
    void Close();

    HRESULT Call(std::uint64_t objectId, const atl::InterfaceInfo& info, std::uint32_t memberIndex,
                 void* const* args);
    HRESULT QueryRemote(std::uint64_t objectId, REFIID iid);
    void ReleaseRemote(std::uint64_t objectId, std::uint32_t references);
    HRESULT CreateInstance(REFCLSID clsid, REFIID iid, void** object);
    HRESULT LockServer(REFCLSID clsid, bool lock);

    // Proxies that forget their object.
    void Forget(std::uint64_t objectId, ProxyManager* manager);

    void WriteInterface(wire::Writer& writer, IUnknown* object, REFIID iid) override;
    IUnknown* ReadInterface(wire::Reader& reader, REFIID iid) override;

    // Objects of this process the peer holds references to (for tests).
    std::size_t ExportCount();

private:
    struct Pending {
        bool done = false;
        std::vector<std::uint8_t> reply;
    };
    struct Export {
        ComPtr<IUnknown> identity;
        std::uint64_t references = 0;
        std::map<IID, ComPtr<IUnknown>, wire::GuidLess> faces;
    };

    explicit Connection(int socket);
    void ReadLoop();
    void Serve(std::vector<std::uint8_t> message);
    void ServeCall(wire::Reader& reader, wire::Writer& reply);
    void ServeCreateInstance(wire::Reader& reader, wire::Writer& reply);
    void ServeLockServer(wire::Reader& reader, wire::Writer& reply);
    void ServeQueryInterface(wire::Reader& reader, wire::Writer& reply);
    void ServeRelease(wire::Reader& reader);
    // Sends a request and waits for its answer; false when the connection is gone.
    bool Request(wire::Writer& request, std::uint32_t callId, std::vector<std::uint8_t>* reply);
    // The HRESULT of a request whose answer carries nothing else.
    HRESULT PlainAnswer(wire::Writer& request, std::uint32_t callId);
    bool Send(const std::vector<std::uint8_t>& message);
    std::uint32_t NextCallId();
    ComPtr<IUnknown> ExportedFace(std::uint64_t objectId, REFIID iid, HRESULT* failure);
    void ReleaseExports();

    int socket_;
    std::mutex sendMutex_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool connected_ = true;
    std::uint32_t nextCallId_ = 1;
    std::map<std::uint32_t, Pending*> pending_;
    std::uint64_t nextObjectId_ = 1;
    std::map<std::uint64_t, Export> exports_;
    std::map<IUnknown*, std::uint64_t> exportIds_;
    std::map<std::uint64_t, ProxyManager*> imports_;
    // LockServer(TRUE) calls of the peer not yet undone, undone when it leaves.
    LONG serverLocks_ = 0;
    CLSID lockedClass_{};
};

// The local stand-in for one object of the peer: its identity, and one
// generated proxy per interface asked for.
class ProxyManager final : public IUnknown {
public:
    ProxyManager(std::shared_ptr<Connection> connection, std::uint64_t objectId);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // A reference that came over the wire, returned with the last Release.
    void AddWireReference() { ++wireReferences_; }
    // AddRef unless the manager is already on its way out.
    bool TryAddRef();
    // The proxy for an interface the object is known to answer.
    IUnknown* KnownFace(REFIID iid);

    Connection& Link() const { return *connection_; }
    std::uint64_t ObjectId() const { return objectId_; }

private:
    friend class Connection;
    ~ProxyManager();
    IUnknown* FaceLocked(REFIID iid);

    std::shared_ptr<Connection> connection_;
    std::uint64_t objectId_;
    std::atomic<ULONG> references_{0};
    std::uint32_t wireReferences_ = 0;  // guarded by the connection's mutex
    std::mutex mutex_;
    std::map<IID, std::unique_ptr<InterfaceProxy>, wire::GuidLess> faces_;
};

// Asked of an object, answers with its ProxyManager when it is a proxy, so
// that a proxy sent back to its own process unwraps to the real object.
inline constexpr IID kProxyManagerId = mv::MakeGuid("8D2B6E41-6A57-4C55-9E0B-3E1F4A7C2D90");

// Runs work on the process's multithreaded workers.
void PostToWorkers(std::function<void()> work);

}  // namespace mv::com
