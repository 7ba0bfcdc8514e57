#pragma once
// Opens a compiled dictionary whose format is not known in advance: format
// 5.0 is tried first, then 4.0. Each reader takes over the descriptor it is
// given (keeps it while the dictionary lives, closes it when it fails), so the
// 4.0 reader gets a duplicate taken before the 5.0 reader ran.

#include <concepts>
#include <utility>

#include "engine/base/file_exceptions.h"

namespace mv {

// A reader: takes a descriptor, returns a dictionary handle; throws
// CorruptDictionary (having closed the descriptor) when the file is not in its
// format.
template <class Reader, class Handle>
concept CompiledDictionaryReader = requires(Reader reader, int fd) {
    { reader(fd) } -> std::convertible_to<Handle>;
};

namespace detail {
// A duplicate of fd; when none can be had, fd is closed and the file error
// thrown.
int DuplicateForFallback(int fd);
void CloseDescriptor(int fd) noexcept;
}  // namespace detail

// The opener takes over fd whatever happens. A file of neither format fails
// with the 4.0 reader's CorruptDictionary; any other failure of the 5.0
// reader goes to the caller without trying 4.0. No descriptor is left open
// on any failure.
template <class Handle, class Reader50, class Reader40>
    requires CompiledDictionaryReader<Reader50, Handle> && CompiledDictionaryReader<Reader40, Handle>
Handle OpenCompiledDictionary(int fd, Reader50&& reader50, Reader40&& reader40) {
    int duplicate = detail::DuplicateForFallback(fd);
    try {
        Handle dictionary = std::forward<Reader50>(reader50)(fd);
        detail::CloseDescriptor(duplicate);
        return dictionary;
    } catch (const CorruptDictionary&) {
        // Not format 5.0; the reader has closed fd. Fall through to 4.0.
    } catch (...) {
        detail::CloseDescriptor(duplicate);
        throw;
    }
    return std::forward<Reader40>(reader40)(duplicate);
}

}  // namespace mv
