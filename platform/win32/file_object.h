#pragma once
// The kernel object behind a file handle: the descriptor and the byte ranges
// this handle has locked.

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/kernel_object.h"

namespace mv::win32 {

class FileObject : public KernelObject {
public:
    FileObject(int fd, std::string deleteOnClose) : fd_(fd), deleteOnClose_(std::move(deleteOnClose)) {}
    ~FileObject() override;

    int fd() const { return fd_; }

    // Win32 error numbers; ERROR_SUCCESS when done.
    DWORD Lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait);
    DWORD Unlock(std::uint64_t offset, std::uint64_t length);

private:
    struct Range {
        off_t offset;
        off_t length;
        bool exclusive;
        bool Overlaps(off_t o, off_t l) const { return offset < o + l && o < offset + length; }
    };

    const int fd_;
    const std::string deleteOnClose_;
    std::mutex mutex_;
    std::vector<Range> ranges_;
};

}  // namespace mv::win32
