#pragma once
// One connection between two processes, the same on both ends: it carries
// the calls of this side's proxies to the peer's objects and the peer's calls
// to the objects this side exported. A damaged frame closes the connection.
//
// Reading: one thread at a time holds the socket's read side. A caller of
// the multithreaded apartment takes it while it waits and reads its own
// answer, so a round trip hands nothing between threads; answers for other
// callers are handed to them, calls of the peer go to the worker pool. While
// nobody calls, a worker reads and serves the peer's calls itself, giving the
// read side up while it serves; a connection left unread for a millisecond
// gets a worker to read it. Calls to objects exported from a single-threaded
// apartment run on that apartment's thread, reached through its message
// queue, and such a thread waiting for an answer serves them meanwhile.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/remote/endpoint.h"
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
    // The object the peer registered under the name in the running-object table.
    HRESULT RunningObject(const std::string& name, IUnknown** object);

    // Proxies that forget their object.
    void Forget(std::uint64_t objectId, ProxyManager* manager);

    void WriteInterface(wire::Writer& writer, IUnknown* object, REFIID iid) override;
    IUnknown* ReadInterface(wire::Reader& reader, REFIID iid) override;

    // Objects of this process the peer holds references to (for tests).
    std::size_t ExportCount();

    // Watching for a read side left without reader: false once the
    // connection needs no more watching (for the process's reader watch).
    bool CheckReader(std::chrono::steady_clock::time_point now);

private:
    struct Pending {
        std::uint32_t callId = 0;
        bool done = false;
        // A single-threaded caller, woken through its message queue.
        DWORD apartmentThread = 0;
        std::vector<std::uint8_t>* reply = nullptr;
    };
    struct Export {
        ComPtr<IUnknown> identity;
        std::uint64_t references = 0;
        std::map<IID, ComPtr<IUnknown>, wire::GuidLess> faces;
        // The single-threaded apartment the object was handed out from, 0 for none.
        DWORD apartmentThread = 0;
    };

    // What a reader keeps of an answer it handed over: never the caller's
    // Pending itself, which its caller may have left by then.
    struct Answered {
        std::uint32_t callId = 0;
        DWORD apartmentThread = 0;
    };

    enum class Frame { kAnswer, kCall, kEnded };

    explicit Connection(int socket);
    void TakeReadSideLocked(bool background);
    // The next frame, read as the holder of the read side: an answer (handed
    // to its caller, which is woken), a call of the peer, or the end of the
    // connection (closed, the read side given up).
    Frame TakeFrame(const std::uint8_t** data, std::size_t* size, Answered* answered);
    // A worker reading while no caller does.
    void ReadInBackground();
    // A caller holding the read side until its own answer came.
    bool ReadUntilAnswered(Pending& mine);
    // A single-threaded caller serving its apartment's calls until its answer came.
    bool WaitInApartment(Pending& mine);
    // Hands an answer to its caller and wakes it; false for an answer nobody asked for.
    bool DeliverLocked(const std::uint8_t* data, std::size_t size, Answered* answered);
    void ErasePendingLocked(Pending* pending);
    // Gives the read side up (mutex_ held): to a waiting caller, or to a worker soon.
    void LeaveReadSideLocked();
    void NeedReaderLocked();
    void PostReaderLocked();
    // Serves a call of the peer here, on a worker, or on its object's apartment thread.
    void Dispatch(const std::uint8_t* data, std::size_t size, bool here);
    void Serve(const std::uint8_t* data, std::size_t size);
    void ServeCall(wire::Reader& reader, wire::Writer& reply);
    void ServeCreateInstance(wire::Reader& reader, wire::Writer& reply);
    void ServeLockServer(wire::Reader& reader, wire::Writer& reply);
    void ServeRunningObject(wire::Reader& reader, wire::Writer& reply);
    void ServeQueryInterface(wire::Reader& reader, wire::Writer& reply);
    void ServeRelease(wire::Reader& reader);
    // Sends a request and waits for its answer; false when the connection is gone.
    bool Request(wire::Writer& request, std::uint32_t callId, std::vector<std::uint8_t>* reply);
    // The HRESULT and interface of a request answered with one (whenNone
    // when it succeeded without one).
    HRESULT InterfaceAnswer(wire::Writer& request, std::uint32_t callId, REFIID iid, HRESULT whenNone,
                            void** object);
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
    std::atomic<std::uint32_t> nextCallId_{1};
    std::vector<Pending*> pending_;
    std::uint64_t nextObjectId_ = 1;
    std::map<std::uint64_t, Export> exports_;
    std::map<IUnknown*, std::uint64_t> exportIds_;
    std::map<std::uint64_t, ProxyManager*> imports_;
    // LockServer(TRUE) calls of the peer not yet undone, undone when it leaves.
    LONG serverLocks_ = 0;
    CLSID lockedClass_{};

    // The read side (guarded by mutex_; input_ belongs to its holder).
    FrameReader input_;
    bool reading_ = false;
    bool backgroundReading_ = false;
    bool readerPosted_ = false;
    int readyCallers_ = 0;       // multithreaded callers waiting, each able to read
    int apartmentCallers_ = 0;   // single-threaded callers waiting for a reader
    bool unread_ = false;
    std::chrono::steady_clock::time_point unreadSince_{};
    bool watched_ = false;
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

// Serves every connection of this user made to the listening socket, on a
// thread of its own, until the socket is shut down.
void AcceptConnections(int listening);

}  // namespace mv::com
