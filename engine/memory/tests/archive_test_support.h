/*
 * Converts UTF-8 literals to CP932 bytes, and creates, patches and reads back files for the
 * archive tests. The patch functions overwrite bytes in place, so the file keeps its length while
 * the edit lies inside it. Numbers go in and come out with the most significant byte first, so
 * ReadU32 returns what PatchU32 wrote at the same offset.
 */
#pragma once
// Helpers of the archive tests: Shift-JIS text from UTF-8 and byte-level
// edits of archive files.

#include <iconv.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "testsupport/temp_dir.h"

namespace mv::testing {

inline std::string Sjis(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    std::string in = utf8;
    // CP932 needs at most two bytes per character, so twice the UTF-8 length is enough; the 4
    // spare bytes cover empty input.
    std::string out(in.size() * 2 + 4, '\0');
    char* inp = in.data();
    char* outp = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not convertible: " + utf8);
    // outLeft counts the unused bytes: one three-byte kana gets a buffer of 10, iconv writes 2 and
    // leaves 8, so 2 remain.
    out.resize(out.size() - outLeft);
    return out;
}

// An empty file that opens as a new archive.
inline std::string EmptyArchive(const std::filesystem::path& path) {
    WriteFile(path, "");
    return path.string();
}

inline void PatchU32(const std::filesystem::path& path, std::uint64_t offset, std::uint32_t value) {
    // Opening for output alone would truncate the file; adding in keeps the other bytes.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    file.write(bytes, 4);
}

inline void PatchU16(const std::filesystem::path& path, std::uint64_t offset, std::uint16_t value) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value)};
    file.write(bytes, 2);
}

inline std::uint32_t ReadU32(const std::filesystem::path& path, std::uint64_t offset) {
    const std::string bytes = ReadFile(path);
    // Read as unsigned, since a plain char of 0x80 or more could be negative and spoil the shifts.
    // The file must hold at least offset + 4 bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

}  // namespace mv::testing
