/*
 * Reads and writes integers byte by byte, highest byte first, so the result does not depend on the
 * host's byte order; callers must provide four or two accessible bytes.
 */
#pragma once
// Unsigned big-endian fields of archive files.

#include <cstdint>

namespace mv::archive_bytes {

inline std::uint32_t GetU32(const unsigned char* p) {
    // The casts come first because an int shifted by 24 could overflow into its sign bit.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline std::uint16_t GetU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline void PutU32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void PutU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

}  // namespace mv::archive_bytes
