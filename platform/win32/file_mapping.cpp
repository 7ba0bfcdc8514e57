// File mappings and their views.

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/win32/errno_mapping.h"
#include "platform/win32/file_object.h"
#include "platform/win32/files.h"
#include "platform/win32/named_objects.h"

namespace mv::win32 {
namespace {

// Owns its descriptor and closes it when the last reference goes. Views already mapped stay valid
// after that, since mmap keeps its own hold on the file.
class FileMappingObject : public KernelObject {
public:
    FileMappingObject(int fd, std::uint64_t size, bool writable) : fd(fd), size(size), writable(writable) {}
    ~FileMappingObject() override { ::close(fd); }

    const int fd;  // its own descriptor: the mapping outlives the file handle
    const std::uint64_t size;
    const bool writable;
};

// Views by address, to unmap them with their length.
struct ViewTable {
    std::mutex mutex;
    std::map<const void*, std::size_t> views;
};

// Created on first use and never deleted, so views can still be unmapped by destructors that run
// at process exit.
ViewTable& Views() {
    static auto* table = new ViewTable;
    return *table;
}

// Builds the object without a handle or name, which CreateFileMappingA adds. Null means failure,
// with the reason in the last error.
std::shared_ptr<FileMappingObject> MakeMapping(HANDLE file, DWORD protect, std::uint64_t size) {
    // The page protection sits in the low byte; section flags such as SEC_COMMIT lie above it and
    // are ignored.
    const DWORD page = protect & 0xFF;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // PAGE_WRITECOPY does not count as writable: its views may write to private copies, but not to
    // the file.
    const bool writable = page == PAGE_READWRITE;
    // Without a file the mapping is backed by anonymous memory. There is no file length to fall
    // back on, so the size must be given.
    if (!file || file == INVALID_HANDLE_VALUE) {
        if (size == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        const int fd = ::memfd_create("mv-mapping", MFD_CLOEXEC);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            SetLastErrorFromErrno(errno);
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
        return std::make_shared<FileMappingObject>(fd, size, true);
    }
    auto object = LookupHandleAs<FileObject>(file);
    if (!object) return nullptr;
    struct stat info {};
    if (::fstat(object->fd(), &info) != 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    if (size == 0) {
        if (fileSize == 0) {
            SetLastError(ERROR_FILE_INVALID);  // an empty file cannot be mapped
            return nullptr;
        }
        size = fileSize;
    }
    // A mapping larger than the file first extends it, which only PAGE_READWRITE permits. A file
    // of 100 bytes mapped at 4096 grows to 4096, because touching pages wholly past the end of a
    // file raises SIGBUS.
    if (size > fileSize) {
        if (!writable) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (::ftruncate(object->fd(), static_cast<off_t>(size)) != 0) {
            SetLastErrorFromErrno(errno);
            return nullptr;
        }
    }
    const int fd = ::dup(object->fd());
    if (fd < 0) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    return std::make_shared<FileMappingObject>(fd, size, writable);
}

}  // namespace
}  // namespace mv::win32

using namespace mv::win32;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name) {
    const std::uint64_t size = (static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow;
    if (!name || !*name) {
        auto mapping = MakeMapping(file, protect, size);
        if (!mapping) return nullptr;
        SetLastError(ERROR_SUCCESS);
        return InsertHandle(std::move(mapping));
    }
    // Carries the error of MakeMapping out of the callback, so that it can be set again after the
    // name lookup whatever happened to the last error in between.
    DWORD error = ERROR_SUCCESS;
    bool existed = false;
    // A mapping found under the name keeps its own size and protection. The explicit return type
    // converts the result to the base class that the name lookup deals in.
    auto object = FindOrAddNamedObject(NormaliseObjectName(name), [&]() -> std::shared_ptr<KernelObject> {
        auto mapping = MakeMapping(file, protect, size);
        if (!mapping) error = GetLastError();
        return mapping;
    }, existed);
    if (!object) {
        SetLastError(error);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<FileMappingObject>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE handle = InsertHandle(std::move(object));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD sizeHigh,
                          DWORD sizeLow, LPCWSTR name) {
    if (!name) return CreateFileMappingA(file, attributes, protect, sizeHigh, sizeLow, nullptr);
    return CreateFileMappingA(file, attributes, protect, sizeHigh, sizeLow, ObjectNameFromWide(name).c_str());
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size) {
    auto object = LookupHandleAs<FileMappingObject>(mapping);
    if (!object) return nullptr;
    const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    // mmap accepts only offsets that are multiples of the page size.
    if (offset % static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Subtracting cannot wrap here, since the offset was just found to be below the size. For a
    // mapping of 10000 bytes and an offset of 8192, a view may have at most 1808 bytes.
    if (offset >= object->size || (size != 0 && size > object->size - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // FILE_MAP_ALL_ACCESS contains the copy bit as well as the write bit, so write has to win, or
    // such views would be private and their changes lost to the file.
    const bool copy = (access & FILE_MAP_COPY) != 0 && (access & FILE_MAP_WRITE) == 0;
    const bool write = (access & FILE_MAP_WRITE) != 0;
    if (write && !object->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::size_t length = size != 0 ? size : static_cast<std::size_t>(object->size - offset);
    // A copy view is writable but private: its changes stay in this process, so it needs no
    // writable mapping.
    void* view = ::mmap(nullptr, length, (write || copy) ? PROT_READ | PROT_WRITE : PROT_READ,
                        copy ? MAP_PRIVATE : MAP_SHARED, object->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED) {
        SetLastErrorFromErrno(errno);
        return nullptr;
    }
    auto& views = Views();
    std::lock_guard guard(views.mutex);
    views.views[view] = length;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
    auto& views = Views();
    // Held over both munmap and erase. Otherwise another thread could be given the freed address
    // and record its new view, only for the erase below to remove that entry.
    std::lock_guard guard(views.mutex);
    auto it = views.views.find(view);
    if (it == views.views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(view), it->second);
    views.views.erase(it);
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID view, SIZE_T size) {
    auto& views = Views();
    std::lock_guard guard(views.mutex);
    // The address may lie inside a view. upper_bound finds the first view that starts after it, so
    // the one before is the only candidate; at begin() there is none.
    auto it = views.views.upper_bound(view);
    if (it == views.views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    const auto* base = static_cast<const char*>(it->first);
    const auto* start = static_cast<const char*>(view);
    if (start >= base + it->second) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // msync needs a page-aligned start, so it is rounded down from the base. With 4096-byte pages,
    // a base of 0x10000 and a view of 0x11234 give 0x11000.
    const auto* aligned = base + ((start - base) / static_cast<std::ptrdiff_t>(page)) * static_cast<std::ptrdiff_t>(page);
    // Measured from the aligned start, so the bytes added by rounding count too: 0x100 bytes from
    // 0x11234 become 0x334. A size of 0 means up to the end of the view.
    const std::size_t length = size == 0 ? static_cast<std::size_t>(base + it->second - aligned)
                                         : static_cast<std::size_t>(start + size - aligned);
    if (::msync(const_cast<char*>(aligned), length, MS_SYNC) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}
