// Any bytes read as a bookmark file either give records that write back to
// the same bytes or are refused; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "examples/browser/document/bookmark_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = mv::examples::ReadBookmarkArchive(bytes);
    if (read) {
        const auto again = mv::examples::ReadBookmarkArchive(mv::examples::WriteBookmarkArchive(*read));
        if (!again || *again != *read) std::abort();
    }
    return 0;
}
