#include "engine/dictionary/mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace mv {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

MappedFile::MappedFile(int fd, std::size_t size) : size_(size) {
    if (size == 0) throw std::bad_alloc();
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<const unsigned char*>(view);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
}

}  // namespace mv
