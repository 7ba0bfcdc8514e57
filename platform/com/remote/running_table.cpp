// The user's shared running-object table. Each entry is a file in the
// "rot" folder of the runtime folder (the user's alone): its name begins with
// a hash of the moniker name and the time of registration, and it holds the
// registering process's id and the moniker name. That process answers for
// its objects at its own endpoint, "rot-<pid>" in the runtime folder. An
// entry whose process has ended, or that its process no longer knows, is
// removed by whoever comes across it.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/com/remote/connection.h"
#include "platform/com/remote/endpoint.h"
#include "platform/com/remote/remote.h"
#include "platform/com/running_objects.h"

namespace mv::com {

namespace {

struct EntryFile {
    std::string path;
    std::string stamp;  // registration time, fixed width, so it sorts
    pid_t process = 0;
};

std::string NameHash(const std::string& name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string TableFolder() {
    const std::string runtime = RuntimeFolder();
    if (runtime.empty()) return {};
    const std::string folder = runtime + "/rot";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

std::string ProcessEndpoint(pid_t process) {
    const std::string runtime = RuntimeFolder();
    return runtime.empty() ? std::string() : runtime + "/rot-" + std::to_string(process);
}

bool ProcessLives(pid_t process) { return kill(process, 0) == 0 || errno == EPERM; }

// The entries of the name's hash, oldest first.
std::vector<EntryFile> EntriesOf(const std::string& folder, const std::string& hash) {
    std::vector<EntryFile> entries;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return entries;
    while (const dirent* item = readdir(dir)) {
        const std::string file = item->d_name;
        // <hash>-<stamp>-<pid>-<registration>
        if (file.size() < hash.size() + 1 || file.compare(0, hash.size(), hash) != 0 || file[hash.size()] != '-')
            continue;
        std::istringstream parts(file.substr(hash.size() + 1));
        std::string stamp, process;
        if (!std::getline(parts, stamp, '-') || !std::getline(parts, process, '-')) continue;
        EntryFile entry{folder + "/" + file, stamp, static_cast<pid_t>(std::strtol(process.c_str(), nullptr, 10))};
        if (entry.process > 0) entries.push_back(std::move(entry));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const EntryFile& a, const EntryFile& b) { return a.stamp < b.stamp; });
    return entries;
}

// Whether the entry file is of the name (hashes may collide).
bool EntryNames(const EntryFile& entry, const std::string& name) {
    std::ifstream in(entry.path);
    std::string process, written;
    if (!std::getline(in, process) || !std::getline(in, written)) return false;
    return written == name;
}

struct Published {
    std::mutex mutex;
    bool serving = false;
    std::map<DWORD, std::string> files;  // by registration
};

Published& Ours() {
    static auto* published = new Published;
    return *published;
}

// The endpoint this process serves, taken away when the process ends.
char servedEndpoint[sizeof(sockaddr_un::sun_path)];

void RemoveServedEndpoint() {
    if (servedEndpoint[0] != '\0') unlink(servedEndpoint);
}

// This process's endpoint, opened at its first entry.
bool ServeEntries(Published& ours) {
    if (ours.serving) return true;
    const std::string endpoint = ProcessEndpoint(getpid());
    if (endpoint.empty()) return false;
    const int listening = ListenAt(endpoint);
    if (listening < 0) return false;
    AcceptConnections(listening);
    ours.serving = true;
    // ListenAt takes only paths that fit a socket address.
    endpoint.copy(servedEndpoint, sizeof servedEndpoint - 1);
    std::atexit(RemoveServedEndpoint);
    return true;
}

struct Links {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<Connection>> byEndpoint;
};

std::shared_ptr<Connection> Reach(pid_t process) {
    static auto* links = new Links;
    const std::string endpoint = ProcessEndpoint(process);
    if (endpoint.empty()) return nullptr;
    std::lock_guard lock(links->mutex);
    if (auto it = links->byEndpoint.find(endpoint); it != links->byEndpoint.end()) {
        if (auto connection = it->second.lock(); connection && connection->IsConnected()) return connection;
    }
    const int socket = ConnectTo(endpoint);
    if (socket < 0) return nullptr;
    auto connection = Connection::Start(socket);
    links->byEndpoint[endpoint] = connection;
    return connection;
}

}  // namespace

bool PublishRunningObject(const std::string& name, DWORD registration) {
    const std::string folder = TableFolder();
    if (folder.empty()) return false;
    const std::string hash = NameHash(name);
    bool others = false;
    for (const EntryFile& entry : EntriesOf(folder, hash)) {
        if (entry.process == getpid() || !EntryNames(entry, name)) continue;
        if (!ProcessLives(entry.process)) {
            unlink(entry.path.c_str());
            continue;
        }
        others = true;
    }
    auto& ours = Ours();
    std::lock_guard lock(ours.mutex);
    if (!ServeEntries(ours)) return others;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    char stamp[21];
    std::snprintf(stamp, sizeof stamp, "%020lld",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    const std::string file = folder + "/" + hash + "-" + stamp + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(registration);
    // Written aside and renamed, so that a reader never sees half an entry.
    const std::string draft = folder + "/.draft-" + std::to_string(getpid()) + "-" + std::to_string(registration);
    {
        std::ofstream out(draft, std::ios::trunc);
        out << getpid() << '\n' << name << '\n';
        if (!out.flush()) {
            unlink(draft.c_str());
            return others;
        }
    }
    if (rename(draft.c_str(), file.c_str()) != 0) {
        unlink(draft.c_str());
        return others;
    }
    ours.files[registration] = file;
    return others;
}

void WithdrawRunningObject(const std::string&, DWORD registration) {
    auto& ours = Ours();
    std::lock_guard lock(ours.mutex);
    auto it = ours.files.find(registration);
    if (it == ours.files.end()) return;
    unlink(it->second.c_str());
    ours.files.erase(it);
}

HRESULT FindRunningObject(const std::string& name, IUnknown** object) {
    *object = nullptr;
    const std::string folder = TableFolder();
    if (folder.empty()) return MK_E_UNAVAILABLE;
    for (const EntryFile& entry : EntriesOf(folder, NameHash(name))) {
        if (entry.process == getpid() || !EntryNames(entry, name)) continue;
        if (!ProcessLives(entry.process)) {
            unlink(entry.path.c_str());
            continue;
        }
        auto connection = Reach(entry.process);
        if (!connection) {
            // Nobody answers there: the entry outlived its process.
            unlink(entry.path.c_str());
            continue;
        }
        const HRESULT hr = connection->RunningObject(name, object);
        if (SUCCEEDED(hr)) return hr;
        // A process that does not know the entry (its id was reused, or it is revoking).
        if (hr == MK_E_UNAVAILABLE) unlink(entry.path.c_str());
    }
    return MK_E_UNAVAILABLE;
}

}  // namespace mv::com
