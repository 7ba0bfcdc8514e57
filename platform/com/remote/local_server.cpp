// Activation of local servers in their own processes, the offering of class
// objects at their endpoints, and the table of interface proxies.

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/com/remote/connection.h"
#include "platform/com/remote/endpoint.h"

extern char** environ;

namespace mv::com {

namespace {

// ---- interface proxies ----------------------------------------------------------

struct ProxyEntry {
    const atl::InterfaceInfo* info;
    ProxyFactory factory;
};

struct ProxyTable {
    std::mutex mutex;
    std::map<IID, ProxyEntry, wire::GuidLess> entries;
};

ProxyTable& Proxies() {
    static auto* table = new ProxyTable;
    return *table;
}

// ---- the switch -----------------------------------------------------------------

std::atomic<int> runApart{-1};

// ---- the client's side --------------------------------------------------------

struct ConnectionCache {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<Connection>> byEndpoint;
};

ConnectionCache& Connections() {
    static auto* cache = new ConnectionCache;
    return *cache;
}

std::shared_ptr<Connection> Cached(const std::string& endpoint) {
    auto& cache = Connections();
    std::lock_guard lock(cache.mutex);
    auto it = cache.byEndpoint.find(endpoint);
    if (it == cache.byEndpoint.end()) return nullptr;
    auto connection = it->second.lock();
    return connection && connection->IsConnected() ? connection : nullptr;
}

std::shared_ptr<Connection> Remember(const std::string& endpoint, int socket) {
    auto connection = Connection::Start(socket);
    auto& cache = Connections();
    std::lock_guard lock(cache.mutex);
    cache.byEndpoint[endpoint] = connection;
    return connection;
}

// Holds the folder's start lock of one class, so that clients arriving
// together start one server.
class StartLock {
public:
    explicit StartLock(const std::string& path) {
        fd_ = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~StartLock() {
        if (fd_ >= 0) close(fd_);  // closing lets the lock go
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_ = -1;
};

// Starts the program with the embedding switch; ended is set when it exits.
bool StartProgram(const std::string& program, std::shared_ptr<std::atomic<bool>> ended) {
    std::string path = program;
    std::string embedding = "-Embedding";
    char* argv[] = {path.data(), embedding.data(), nullptr};
    pid_t child = 0;
    // A server outlives its client and must not hold the client's input and
    // output: a client whose standard streams are a protocol's pipes (a
    // browser's native-messaging host) would have its server killed by the
    // closed pipe, or its peer kept waiting for the end of the stream.
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int started = posix_spawn(&child, path.c_str(), &streams, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&streams);
    if (started != 0) return false;
    std::thread([child, ended] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ended->store(true);
    }).detach();
    return true;
}

std::shared_ptr<Connection> ReachServer(REFCLSID clsid, const std::string& program) {
    const std::string endpoint = ClassEndpoint(clsid);
    if (endpoint.empty()) return nullptr;
    if (auto connection = Cached(endpoint)) return connection;
    if (const int socket = ConnectTo(endpoint); socket >= 0) return Remember(endpoint, socket);
    StartLock startLock(endpoint + ".lock");
    if (const int socket = ConnectTo(endpoint); socket >= 0) return Remember(endpoint, socket);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    if (program.empty() || !StartProgram(program, ended)) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LocalServerStartTimeoutMs());
    while (std::chrono::steady_clock::now() < deadline) {
        if (const int socket = ConnectTo(endpoint); socket >= 0) return Remember(endpoint, socket);
        if (ended->load()) break;  // it ended without offering the class
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

// The class object of a server in another process.
class ClassFactoryProxy final : public IClassFactory {
public:
    ClassFactoryProxy(std::shared_ptr<Connection> connection, REFCLSID clsid, std::string program)
        : connection_(std::move(connection)), clsid_(clsid), program_(std::move(program)) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        HRESULT hr = connection_->CreateInstance(clsid_, riid, object);
        // A server on its way out sends new clients to a fresh one.
        for (int attempt = 0; attempt < 3 && (hr == CO_E_SERVER_STOPPING || hr == RPC_E_DISCONNECTED); ++attempt) {
            auto fresh = ReachServer(clsid_, program_);
            if (!fresh) return CO_E_SERVER_EXEC_FAILURE;
            connection_ = std::move(fresh);
            if (hr == CO_E_SERVER_STOPPING) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            hr = connection_->CreateInstance(clsid_, riid, object);
        }
        return hr;
    }

    HRESULT LockServer(BOOL lock) override { return connection_->LockServer(clsid_, lock != FALSE); }

private:
    std::atomic<ULONG> references_{0};
    std::shared_ptr<Connection> connection_;
    CLSID clsid_;
    std::string program_;
};

// ---- the server's side -----------------------------------------------------------

struct Listener {
    CLSID clsid{};
    int socket = -1;
    std::string path;
    ino_t inode = 0;
};

struct Offers {
    std::mutex mutex;
    bool offered = true;
    std::map<DWORD, Listener> byCookie;
};

Offers& ClassOffers() {
    static auto* offers = new Offers;
    return *offers;
}

void StartListening(Listener& listener) {
    if (listener.socket >= 0) return;
    listener.path = ClassEndpoint(listener.clsid);
    if (listener.path.empty()) return;
    listener.socket = ListenAt(listener.path);
    if (listener.socket < 0) return;
    struct stat info {};
    if (stat(listener.path.c_str(), &info) == 0) listener.inode = info.st_ino;
    AcceptConnections(listener.socket);
}

void StopListening(Listener& listener) {
    if (listener.socket < 0) return;
    // The endpoint goes first, so that new clients start a fresh server.
    struct stat info {};
    if (stat(listener.path.c_str(), &info) == 0 && info.st_ino == listener.inode) unlink(listener.path.c_str());
    shutdown(listener.socket, SHUT_RDWR);  // ends the accept loop, which closes it
    listener.socket = -1;
}

}  // namespace

void AcceptConnections(int listening) {
    std::thread([listening] {
        for (;;) {
            const int client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                break;
            }
            // Another user's process is never served.
            if (!PeerIsSameUser(client)) {
                close(client);
                continue;
            }
            Connection::Start(client);
        }
        close(listening);
    }).detach();
}

void RegisterInterfaceProxy(const atl::InterfaceInfo* info, ProxyFactory factory) {
    auto& table = Proxies();
    std::lock_guard lock(table.mutex);
    table.entries.emplace(*info->iid, ProxyEntry{info, factory});
}

bool FindInterfaceProxy(REFIID iid, const atl::InterfaceInfo** info, ProxyFactory* factory) {
    auto& table = Proxies();
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find(iid);
    if (it == table.entries.end()) return false;
    *info = it->second.info;
    *factory = it->second.factory;
    return true;
}

bool LocalServersRunApart() {
    int value = runApart.load();
    if (value < 0) {
        const char* chosen = std::getenv("MEROVANCE_LOCAL_SERVERS");
        value = chosen && std::strcmp(chosen, "process") == 0 ? 1 : 0;
        runApart.store(value);
    }
    return value == 1;
}

void SetLocalServersRunApart(bool apart) { runApart.store(apart ? 1 : 0); }

unsigned LocalServerStartTimeoutMs() {
    if (const char* chosen = std::getenv("MEROVANCE_COM_SERVER_TIMEOUT_MS"); chosen && *chosen) {
        const long value = std::strtol(chosen, nullptr, 10);
        if (value > 0) return static_cast<unsigned>(value);
    }
    return 30000;
}

HRESULT GetRemoteClassObject(REFCLSID clsid, const std::string& program, REFIID riid, void** object) {
    *object = nullptr;
    auto connection = ReachServer(clsid, program);
    if (!connection) return CO_E_SERVER_EXEC_FAILURE;
    auto* factory = new ClassFactoryProxy(std::move(connection), clsid, program);
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

void OfferClassObject(DWORD cookie, REFCLSID clsid) {
    auto& offers = ClassOffers();
    std::lock_guard lock(offers.mutex);
    Listener& listener = offers.byCookie[cookie];
    listener.clsid = clsid;
    if (offers.offered) StartListening(listener);
}

void WithdrawClassObject(DWORD cookie) {
    auto& offers = ClassOffers();
    std::lock_guard lock(offers.mutex);
    auto it = offers.byCookie.find(cookie);
    if (it == offers.byCookie.end()) return;
    StopListening(it->second);
    offers.byCookie.erase(it);
}

void SetClassObjectsOffered(bool offered) {
    auto& offers = ClassOffers();
    std::lock_guard lock(offers.mutex);
    offers.offered = offered;
    for (auto& [cookie, listener] : offers.byCookie) {
        if (offered) {
            StartListening(listener);
        } else {
            StopListening(listener);
        }
    }
}

}  // namespace mv::com
