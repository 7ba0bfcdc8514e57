#include "platform/hosts/office/office_supervisor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/hosts/office/file_url.h"
#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/office_profile.h"

extern char** environ;

namespace mv::office {

namespace {

constexpr const char* kOfficeProgram = MV_OFFICE_PROGRAM_DIR "/soffice.bin";
// Exits sooner than this after a start count as quick; this many quick exits
// in a row end the restarts.
constexpr auto kQuickExit = std::chrono::seconds(2);
constexpr int kMaxQuickExits = 5;

// Whether the loopback port can be bound now; throws when no socket can be made.
bool PortFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw OfficeError(OfficeErrorKind::ConnectionSetup, std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// The first port the system hands out by itself (to outgoing connections
// and to binds of port 0).
int FirstEphemeralPort() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int first = 0;
    return range >> first && first > 2048 ? first : 32768;
}

// A free loopback port for the office, below the ports the system hands out
// by itself: a port from that range, released again for the office, is soon
// another connection's local port under load, and an office that cannot
// bind its port runs on without accepting and without a word.
int FreePort() {
    const int first = FirstEphemeralPort();
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(1024, first - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(random);
        if (PortFree(port)) return port;
    }
    throw OfficeError(OfficeErrorKind::ConnectionSetup, "no free loopback port");
}

}  // namespace

OfficeSupervisor::OfficeSupervisor(std::filesystem::path profile) : profile_(std::move(profile)) {}

OfficeSupervisor::~OfficeSupervisor() { Stop(); }

pid_t OfficeSupervisor::Spawn() {
    std::filesystem::create_directories(profile_);
    std::vector<std::string> args = {kOfficeProgram};
    if (!shown_) args.insert(args.end(), {"--headless", "--invisible"});
    args.insert(args.end(), {
        "--nocrashreport",
        "--nodefault",
        "--nologo",
        "--norestore",
        "--nolockcheck",
        "-env:UserInstallation=" + FileUrl(profile_),
        "--accept=socket,host=127.0.0.1,port=" + std::to_string(port_) + ";urp;StarOffice.ComponentContext",
    });
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const std::string log = (profile_ / "office.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that Stop and Kill reach whatever it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int error = posix_spawn(&child, kOfficeProgram, &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw OfficeError(OfficeErrorKind::IO, std::string("cannot start the office: ") + std::strerror(error));
    }
    return child;
}

void OfficeSupervisor::AddExtension(const std::filesystem::path& oxt) {
    {
        std::lock_guard lock(mutex_);
        if (pid_ != 0) throw OfficeError(OfficeErrorKind::IO, "the office is running; stop it before adding an extension");
    }
    AddExtensionToProfile(profile_, oxt);
}

void OfficeSupervisor::Start() {
    std::lock_guard lock(mutex_);
    if (watching_) return;
    if (port_ == 0) port_ = FreePort();
    stopping_ = false;
    pid_ = Spawn();
    ++starts_;
    watching_ = true;
    watch_ = std::thread([this] { Watch(); });
}

void OfficeSupervisor::Watch() {
    int quick_exits = 0;
    for (;;) {
        pid_t child;
        {
            std::lock_guard lock(mutex_);
            child = pid_;
        }
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // How it ended, beside its own output: a crash and a stop look alike to its clients.
        std::ofstream(profile_ / "office.log", std::ios::app)
            << "office " << child << (WIFSIGNALED(status) ? " ended by signal " : " exited with ")
            << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) << "\n";
        // Whatever the office left in its group goes with it.
        ::kill(-child, SIGKILL);
        std::unique_lock lock(mutex_);
        pid_ = 0;
        changed_.notify_all();
        quick_exits = std::chrono::steady_clock::now() - started < kQuickExit ? quick_exits + 1 : 0;
        if (stopping_ || quick_exits >= kMaxQuickExits) break;
        try {
            pid_ = Spawn();
            ++starts_;
        } catch (const OfficeError&) {
            break;
        }
    }
    std::lock_guard lock(mutex_);
    watching_ = false;
    changed_.notify_all();
}

std::unique_ptr<OfficeConnection> OfficeSupervisor::Connect(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        try {
            return OfficeConnection::Connect(port_);
        } catch (const OfficeError& e) {
            // Only what a starting or restarting office causes is worth waiting out.
            const bool transient = e.kind() == OfficeErrorKind::NoConnect || e.kind() == OfficeErrorKind::Disposed ||
                                   e.kind() == OfficeErrorKind::Runtime || e.kind() == OfficeErrorKind::IO;
            if (!transient || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::unique_lock lock(mutex_);
        if (!watching_) throw OfficeError(OfficeErrorKind::NoConnect, "the office is not running");
        changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void OfficeSupervisor::Stop(std::chrono::milliseconds grace) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    if (pid_ != 0) ::kill(-pid_, SIGTERM);
    if (!changed_.wait_for(lock, grace, [this] { return !watching_; }) && pid_ != 0) {
        ::kill(-pid_, SIGKILL);
    }
    lock.unlock();
    if (watch_.joinable()) watch_.join();
}

void OfficeSupervisor::Kill() {
    std::lock_guard lock(mutex_);
    if (pid_ != 0) ::kill(-pid_, SIGKILL);
}

pid_t OfficeSupervisor::pid() const {
    std::lock_guard lock(mutex_);
    return pid_;
}

int OfficeSupervisor::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

}  // namespace mv::office
