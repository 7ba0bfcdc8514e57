#pragma once
// A whole file mapped read-only, and the descriptor it came from. Both are
// released by the destructor. A file that many dictionaries open in one
// process (every engine object opens the system dictionary) is mapped once.

#include <cstddef>
#include <memory>

namespace mv {

// Owns a file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int Get() const noexcept { return fd_; }

private:
    int fd_;
};

class MappedFile {
public:
    // Maps size bytes of fd from its start; throws std::bad_alloc when the
    // view cannot be made. The descriptor stays with the caller.
    MappedFile(int fd, std::size_t size);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    const unsigned char* Data() const noexcept { return data_; }
    std::size_t Size() const noexcept { return size_; }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// The process's mapping of size bytes of the file behind fd: the one already
// made for the same file (device, inode, size and time of last change) while
// anyone still holds it, else a new one. Throws as MappedFile does.
std::shared_ptr<const MappedFile> SharedMapping(int fd, std::size_t size);

}  // namespace mv
