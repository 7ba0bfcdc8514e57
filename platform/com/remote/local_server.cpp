// Activation of local servers in their own processes, the offering of class
// objects at their endpoints, and the table of interface proxies.

#include <fcntl.h>
#include <signal.h>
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
#include <vector>

#include "platform/com/remote/connection.h"
#include "platform/com/remote/endpoint.h"
#include "platform/com/error_info.h"
#include "platform/win32/codepage.h"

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

// Drops the cached connection to a server on its way out, so that the next
// reach connects anew (or starts a fresh server) instead of asking it again.
void Forget(const std::string& endpoint, const std::shared_ptr<Connection>& connection) {
    auto& cache = Connections();
    std::lock_guard lock(cache.mutex);
    auto it = cache.byEndpoint.find(endpoint);
    if (it != cache.byEndpoint.end() && it->second.lock() == connection) cache.byEndpoint.erase(it);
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

// Set in the environment of a server started for a client (and taken out by
// the server, so that its own children do not inherit it).
constexpr char kStartedForClient[] = "MEROVANCE_COM_STARTED_FOR_CLIENT";

// Starts the program with the embedding switch; ended is set when it exits.
bool StartProgram(const std::string& program, std::shared_ptr<std::atomic<bool>> ended, std::string* problem) {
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
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (std::strncmp(*variable, kStartedForClient, sizeof kStartedForClient - 1) != 0 ||
            (*variable)[sizeof kStartedForClient - 1] != '=')
            variables.emplace_back(*variable);
    }
    variables.push_back(std::string(kStartedForClient) + "=1");
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    // Nor the signals its client blocks (a client taking SIGTERM on a
    // thread of its own would leave a server deaf to it).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int started = posix_spawn(&child, path.c_str(), &streams, &attributes, argv, environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
    if (started != 0) {
        *problem = "the server program \"" + program + "\" could not be started: " + std::strerror(started);
        return false;
    }
    std::thread([child, ended] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ended->store(true);
    }).detach();
    return true;
}

std::shared_ptr<Connection> ReachServer(REFCLSID clsid, const std::string& program, std::string* problem) {
    const std::string endpoint = ClassEndpoint(clsid, problem);
    if (endpoint.empty()) return nullptr;
    if (auto connection = Cached(endpoint)) return connection;
    if (const int socket = ConnectTo(endpoint); socket >= 0) return Remember(endpoint, socket);
    StartLock startLock(endpoint + ".lock");
    if (const int socket = ConnectTo(endpoint); socket >= 0) return Remember(endpoint, socket);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    if (program.empty()) {
        *problem = "the class has no server program registered";
        return nullptr;
    }
    if (!StartProgram(program, ended, problem)) return nullptr;
    const unsigned timeout = LocalServerStartTimeoutMs();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const int socket = ConnectTo(endpoint); socket >= 0) return Remember(endpoint, socket);
        if (ended->load()) {
            *problem = "the server program \"" + program + "\" ended without offering the class";
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Left to itself, the server leaves when no client came.
    *problem = "the server program \"" + program + "\" did not offer the class at \"" + endpoint + "\" within " +
               std::to_string(timeout) + " ms";
    return nullptr;
}

// The process's client connections while it runs as a server started for a
// client: when none is left for kUnusedGrace, the process is ended through
// the hook its server module set (the end a last unlock brings), so that a
// client that failed or died before it held anything leaves no server behind.
constexpr auto kUnusedGrace = std::chrono::seconds(3);

struct ClientWatch {
    std::mutex mutex;
    bool watching = false;
    std::vector<std::weak_ptr<Connection>> clients;
    std::function<void()> endUnused;
};

ClientWatch& Clients() {
    static auto* watch = new ClientWatch;
    return *watch;
}

bool HasClientsLocked(ClientWatch& watch) {
    std::erase_if(watch.clients, [](const std::weak_ptr<Connection>& client) {
        auto connection = client.lock();
        return !connection || !connection->IsConnected();
    });
    return !watch.clients.empty();
}

void WatchClientsIfStartedForOne() {
    auto& watch = Clients();
    {
        std::lock_guard lock(watch.mutex);
        if (watch.watching || !std::getenv(kStartedForClient)) return;
        watch.watching = true;
    }
    unsetenv(kStartedForClient);
    std::thread([&watch] {
        auto unusedSince = std::chrono::steady_clock::now();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            {
                std::lock_guard lock(watch.mutex);
                const auto now = std::chrono::steady_clock::now();
                if (HasClientsLocked(watch)) {
                    unusedSince = now;
                    continue;
                }
                if (now - unusedSince < kUnusedGrace) continue;
                unusedSince = now;
                // Under the lock, so that a module on its way out is not called.
                if (watch.endUnused) watch.endUnused();
            }
        }
    }).detach();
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
        // A server on its way out sends new clients to a fresh one. It may
        // take a while to go on a busy machine: the client keeps trying for
        // as long as it would wait for a server to start.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(LocalServerStartTimeoutMs());
        while ((hr == CO_E_SERVER_STOPPING || hr == RPC_E_DISCONNECTED) &&
               std::chrono::steady_clock::now() < deadline) {
            std::string problem;
            Forget(ClassEndpoint(clsid_, &problem), connection_);
            auto fresh = ReachServer(clsid_, program_, &problem);
            if (!fresh) return ReportError(CO_E_SERVER_EXEC_FAILURE, GUID{}, u"", ToWide(problem, CP_UTF8));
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
            auto connection = Connection::Start(client);
            auto& watch = Clients();
            std::lock_guard lock(watch.mutex);
            if (watch.watching) watch.clients.push_back(connection);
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

void SetUnusedServerEnd(std::function<void()> end) {
    auto& watch = Clients();
    std::lock_guard lock(watch.mutex);
    watch.endUnused = std::move(end);
}

HRESULT GetRemoteClassObject(REFCLSID clsid, const std::string& program, REFIID riid, void** object) {
    *object = nullptr;
    std::string problem;
    auto connection = ReachServer(clsid, program, &problem);
    if (!connection) return ReportError(CO_E_SERVER_EXEC_FAILURE, GUID{}, u"", ToWide(problem, CP_UTF8));
    auto* factory = new ClassFactoryProxy(std::move(connection), clsid, program);
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

void OfferClassObject(DWORD cookie, REFCLSID clsid) {
    // Before listening, so that no client is missed; outside the offers' lock,
    // which a server's end takes under the watch's.
    WatchClientsIfStartedForOne();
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
