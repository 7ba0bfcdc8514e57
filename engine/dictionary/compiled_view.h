#pragma once
// Checked reads of a compiled dictionary's bytes. Every offset and count comes
// from the file, so each read is checked against the file's size; a read that
// would leave the file means the file is damaged and throws CorruptDictionary.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/base/file_exceptions.h"

namespace mv {

// Offsets stored with flags above them keep the offset in their low 25 bits.
inline constexpr std::uint32_t kOffsetMask = 0x01FFFFFF;

class CompiledView {
public:
    CompiledView(const unsigned char* data, std::size_t size) : data_(data), size_(size) {
        // A string that starts at or before the last NUL of the file ends
        // inside it; this makes the check of a string one comparison.
        const void* lastNul = size == 0 ? nullptr : ::memrchr(data, 0, size);
        stringLimit_ = lastNul ? static_cast<std::size_t>(static_cast<const unsigned char*>(lastNul) - data) + 1 : 0;
    }

    std::size_t Size() const { return size_; }

    [[noreturn]] static void Corrupt() { throw CorruptDictionary(); }

    // The range [offset, offset + length) lies inside the file.
    void Need(std::uint64_t offset, std::uint64_t length) const {
        if (offset > size_ || length > size_ - offset) Corrupt();
    }
    bool Fits(std::uint64_t offset, std::uint64_t length) const { return offset <= size_ && length <= size_ - offset; }

    const unsigned char* Bytes(std::uint64_t offset, std::uint64_t length) const {
        Need(offset, length);
        return data_ + offset;
    }
    std::uint8_t U8(std::uint64_t offset) const { return *Bytes(offset, 1); }
    std::uint16_t U16(std::uint64_t offset) const {
        const unsigned char* p = Bytes(offset, 2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint32_t U32(std::uint64_t offset) const {
        const unsigned char* p = Bytes(offset, 4);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint64_t U64(std::uint64_t offset) const {
        return static_cast<std::uint64_t>(U32(offset)) | (static_cast<std::uint64_t>(U32(offset + 4)) << 32);
    }
    // A NUL-terminated text that ends inside the file.
    const char* CString(std::uint64_t offset) const {
        if (offset >= stringLimit_) Corrupt();
        return reinterpret_cast<const char*>(data_ + offset);
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t stringLimit_;
};

}  // namespace mv
