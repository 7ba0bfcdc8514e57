/*
 * Maps files read-only and lets users of the same unchanged file share one view. SharedMapping
 * looks up the file's identity in a process-wide registry of weak pointers, so the registry itself
 * keeps no mapping alive.
 */
#include "engine/dictionary/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <new>
#include <tuple>

namespace mv {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

MappedFile::MappedFile(int fd, std::size_t size) : size_(size) {
    // mmap refuses a length of zero, so an empty file fails the same way as a failed mapping.
    if (size == 0) throw std::bad_alloc();
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<const unsigned char*>(view);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
}

namespace {

using FileIdentity = std::tuple<dev_t, ino_t, std::size_t, off_t, time_t, long>;

struct MappingRegistry {
    std::mutex lock;
    std::map<FileIdentity, std::weak_ptr<const MappedFile>> mappings;
};

// Never destroyed: dictionaries released while the process ends still find it.
MappingRegistry& Registry() {
    static MappingRegistry* registry = new MappingRegistry;
    return *registry;
}

}  // namespace

std::shared_ptr<const MappedFile> SharedMapping(int fd, std::size_t size) {
    struct stat status {};
    // Without a file status there is no identity to share by, so the caller gets a mapping of its
    // own.
    if (::fstat(fd, &status) != 0) return std::make_shared<const MappedFile>(fd, size);
    const FileIdentity identity{status.st_dev,          status.st_ino,          size, status.st_size,
                                status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
    MappingRegistry& registry = Registry();
    // Held until the new mapping is registered, so two threads cannot both map the same file.
    std::lock_guard<std::mutex> guard(registry.lock);
    if (auto known = registry.mappings.find(identity); known != registry.mappings.end()) {
        // lock() gives null once the last holder has let go; a new mapping then replaces the
        // entry.
        if (std::shared_ptr<const MappedFile> mapping = known->second.lock()) return mapping;
    }
    std::erase_if(registry.mappings, [](const auto& entry) { return entry.second.expired(); });
    auto mapping = std::make_shared<const MappedFile>(fd, size);
    registry.mappings[identity] = mapping;
    return mapping;
}

}  // namespace mv
