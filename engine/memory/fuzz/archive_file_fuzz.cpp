// Writes arbitrary bytes as an archive file, opens it and walks and changes
// whatever opens. Every failure must be one of the archive's or the file
// layer's exceptions; nothing may crash or loop.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/base/file_exceptions.h"
#include "engine/memory/tbe_file.h"

namespace {

std::string ArchivePath() {
    // Memory-backed when possible: every change commits to disk.
    static const std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    static const std::string path = folder + "/mv_archive_fuzz_" + std::to_string(::getpid()) + ".tma";
    return path;
}

void Walk(mv::TBE_File& file, const std::string& probe) {
    file.CountNodes(mv::TBE_File::kForward);
    file.CountNodes(mv::TBE_File::kReverse);
    // The record area, slot by slot.
    std::uint32_t at = file.NodeAreaEnd();
    const std::uint32_t end = file.FileLength();
    for (int budget = 200; at != 0 && at < end && budget > 0; --budget) {
        const std::uint16_t length = file.SlotLength(at);
        if (length == 0) break;
        if (!file.IsFreeSlot(at)) {
            mv::TBERecord record;
            file.ReadRecord(at, record);
        }
        at += length;
    }
    for (mv::TBE_File::Trie trie : {mv::TBE_File::kForward, mv::TBE_File::kReverse}) {
        std::string text = probe;
        mv::TBERecord record;
        const bool found = file.ExactLookup(text, record, trie);
        if (!record.key.empty()) {
            mv::TBERecord step = record;
            for (int i = 0; i < 20 && file.NextRecord(step); ++i) {
            }
            step = record;
            for (int i = 0; i < 20 && file.PreviousRecord(step); ++i) {
            }
        }
        if (found && trie == mv::TBE_File::kForward) {
            record.dearu += "x";
            file.ReplaceRecord(record);
            std::string again = probe;
            if (file.ExactLookup(again, record, trie)) file.RemoveRecord(record);
        }
    }
    mv::TBERecord added;
    added.key = probe + " added";
    added.dearu = "y";
    file.AddRecord(added);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks a probe key length and whether the length field is
    // made to agree with the file, so that most inputs get past the header.
    const std::size_t probeLength = data[0] & 0x0F;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 0x80) && bytes.size() >= 48) {
        const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
        bytes[40] = static_cast<char>(length >> 24);
        bytes[41] = static_cast<char>(length >> 16);
        bytes[42] = static_cast<char>(length >> 8);
        bytes[43] = static_cast<char>(length);
    }
    std::string probe = bytes.substr(std::min(bytes.size(), std::size_t{48}), probeLength);
    if (probe.empty()) probe = "A";
    if (std::FILE* out = std::fopen(ArchivePath().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    try {
        mv::TBE_File file;
        file.Open(ArchivePath(), true);
        Walk(file, probe);
    } catch (const mv::TBE_File::TBEFileErrorException&) {
    } catch (const mv::FileException&) {
    } catch (const mv::LockAttemptFailed&) {
    }
    return 0;
}
