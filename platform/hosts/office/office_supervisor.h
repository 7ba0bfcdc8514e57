#pragma once
// Runs a headless office on a profile and a loopback port of its own. The
// office exits once on the first start of a fresh profile and may crash;
// the supervisor starts it again until Stop (a run of quick exits ends the
// restarts, so a broken office does not spin). Stop and Kill act on the
// office's own process group, by pid.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/hosts/office/office_connection.h"

namespace mv::office {

class OfficeSupervisor {
public:
    // `profile` is made when missing; the office's output goes to
    // <profile>/office.log.
    explicit OfficeSupervisor(std::filesystem::path profile);
    ~OfficeSupervisor();
    OfficeSupervisor(const OfficeSupervisor&) = delete;
    OfficeSupervisor& operator=(const OfficeSupervisor&) = delete;

    // Adds an extension (.oxt) to the profile's user layer; the office must be
    // stopped. Throws OfficeError with the office's text when it fails.
    void AddExtension(const std::filesystem::path& oxt);
    // The office of the next starts shows its windows on $DISPLAY, toolbars
    // and all, as a user's does; by default it runs headless.
    void ShowWindows() { shown_ = true; }
    // Starts the office and its watch; throws OfficeError when it cannot be started.
    void Start();
    // Connects as soon as the office accepts, waiting through restarts;
    // throws the last OfficeError when `limit` passes first.
    std::unique_ptr<OfficeConnection> Connect(std::chrono::milliseconds limit);
    // Ends the office (SIGTERM, then SIGKILL after `grace`) and its watch.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
    // Kills the running office as a crash would; the watch starts it again.
    void Kill();

    int port() const { return port_; }
    const std::filesystem::path& profile() const { return profile_; }
    // The running office's pid; 0 between runs.
    pid_t pid() const;
    // How many times the office has been started.
    int starts() const;

private:
    pid_t Spawn();
    void Watch();

    std::filesystem::path profile_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    pid_t pid_ = 0;
    int starts_ = 0;
    bool stopping_ = false;
    bool watching_ = false;
    bool shown_ = false;
    std::thread watch_;
};

}  // namespace mv::office
