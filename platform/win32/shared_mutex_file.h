#pragma once
// The part of a named mutex that other processes see: a small file with
// open-file-description locks. Byte 0 locked exclusively: owned. Byte 1
// locked shared: this process holds the mutex open. The content of byte 0
// records ownership, so that the next owner learns that a process ended
// while owning it (abandoned).

#include <memory>
#include <string>

namespace mv::win32 {

class SharedMutexFile {
public:
    enum class Take { Taken, Abandoned, Busy };

    // Opens (or, with `create`, makes) the file of the name; null with the
    // last error set when it cannot, or when `create` is false and no process
    // holds the mutex open.
    static std::unique_ptr<SharedMutexFile> Open(const std::string& name, bool create);
    ~SharedMutexFile();
    SharedMutexFile(const SharedMutexFile&) = delete;
    SharedMutexFile& operator=(const SharedMutexFile&) = delete;

    // Whether another process holds the mutex open.
    bool OthersHoldOpen() const;
    // Whether another process owns the mutex now.
    bool OwnedElsewhere() const;
    Take TryTake();
    // Gives up ownership; `abandoned` leaves the mark for the next owner.
    void Release(bool abandoned);

private:
    explicit SharedMutexFile(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace mv::win32
