// Opens the input as a database file, in memory mode and in file mode, and
// walks a few look-ups to their end; both modes must hand out the same hits.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples/keywords/key_word_database.h"

namespace {

// A file in memory that each input replaces; the reader opens it by path.
int InputFile() {
    static const int fd = memfd_create("viw-fuzz", MFD_CLOEXEC);
    return fd;
}

std::vector<std::string> Walk(mv::keywords::KeyWordDatabase& db, const std::string& query) {
    std::vector<std::string> hits;
    if (!db.FindFirst(query)) return hits;
    // Each call moves past at least one entry, so the walk ends with the bucket.
    for (;;) {
        mv::keywords::KeyWordHit hit;
        const auto next = db.FindNext(hit);
        if (next == mv::keywords::KeyWordDatabase::Next::kNone) break;
        hits.push_back(next == mv::keywords::KeyWordDatabase::Next::kHit ? hit.indexWord + "/" + hit.record.engWord
                                                                          : "bad");
    }
    return hits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = InputFile();
    if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    mv::keywords::KeyWordDatabase inMemory, fromFile(0);
    const bool opened = inMemory.Open(path);
    if (opened != fromFile.Open(path)) std::abort();
    if (!opened) return 0;
    const std::string queries[] = {"a", "ab", " B ", "z", "1", std::string(1, '\x80')};
    for (const std::string& query : queries)
        if (Walk(inMemory, query) != Walk(fromFile, query)) std::abort();
    return 0;
}
