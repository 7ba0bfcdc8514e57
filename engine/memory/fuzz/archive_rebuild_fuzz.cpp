// Writes arbitrary bytes as an archive file and repairs or converts it.
// Nothing may crash or loop; a repair that reports success must leave a
// file that opens clean, and anything else must be refused with the
// archive's or the file layer's exceptions.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/base/file_exceptions.h"
#include "engine/memory/tbe_dictionary.h"

namespace {

const std::string& Folder() {
    // Memory-backed when possible: every change commits to disk. A folder of
    // its own, since a conversion leaves its temporary file beside the archive.
    static const std::string folder = [] {
        const std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        const std::string made = base + "/mv_archive_rebuild_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

template <class Body>
void Refusable(Body&& body) {
    try {
        body();
    } catch (const mv::TBE_File::TBEFileErrorException&) {
    } catch (const mv::FileException&) {
    } catch (const mv::LockAttemptFailed&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte: whether the length field agrees with the file (most
    // inputs then get past the header), the version to write, the kind of
    // rebuild asked for.
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x80) && bytes.size() >= 48) {
        const auto length = static_cast<std::uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<char>(length >> (24 - 8 * i));
    }
    if ((data[0] & 0x40) && bytes.size() >= 8) {
        bytes[4] = 0;
        bytes[5] = (data[0] & 0x20) ? 3 : 4;
        bytes[6] = 0;
        bytes[7] = 2;
    }
    const int type = 1 + (data[0] & 0x03) % 3;
    const std::string path = Folder() + "/a.tma";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    bool rebuilt = false;
    Refusable([&] {
        mv::TBE_File file(&mv::MulvarTBEFile_Helper::Instance());
        file.Open(path, true);
        rebuilt = file.RebuildCheck(type);
        file.DiscardConversion();
    });
    if (rebuilt) {
        mv::TBE_File again;
        again.Open(path, true);  // throws (and fails the run) when refused
        if (again.NeedsRebuild() || again.IsOldArchive()) __builtin_trap();
        again.CountNodes(mv::TBE_File::kForward);
        again.CountNodes(mv::TBE_File::kReverse);
    }
    return 0;
}
