/*
 * Descriptor helpers for trying a second dictionary reader after the first has closed its own
 * descriptor.
 */
#include "engine/base/compiled_dictionary_opener.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace mv::detail {

int DuplicateForFallback(int fd) {
    int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        // close may overwrite errno, which ThrowFileErrorFromErrno reads to choose the exception.
        int error = errno;
        if (fd >= 0) ::close(fd);
        errno = error;
        ThrowFileErrorFromErrno("");
    }
    return duplicate;
}

void CloseDescriptor(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}

}  // namespace mv::detail
