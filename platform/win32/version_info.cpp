/*
 * Finds a program's version block in a named ELF section and looks up values in it. Both file
 * functions go through ReadBlock, which picks the 32-bit or 64-bit section search; the size query
 * stops at the section size, while GetFileVersionInfoA also reads the bytes and checks their
 * structure before copying them out. VerQueryValueA then walks that copy without knowing its size,
 * so it must be given a block that GetFileVersionInfoA filled.
 */
#include "platform/win32/version_info.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/last_error.h"
#include "platform/win32/text.h"

// Block layout (little-endian), as platform/win32/tools/compile_version_block.py writes it:
//   "MVVB", u32 entry count, then per entry: u16 key length, key, u32 value length, value.

namespace {

constexpr char kSectionName[] = ".mv_version";
// Four bytes without a NUL, so it is compared by length and not as a string.
constexpr char kMagic[4] = {'M', 'V', 'V', 'B'};

template <class T>
bool ReadAt(std::ifstream& file, std::uint64_t offset, T& value) {
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(&value), sizeof value);
    // A failed read leaves the stream's fail bit set, and later reads fail too until clear() is
    // called.
    return static_cast<bool>(file);
}

template <class Ehdr, class Shdr>
bool FindSection(std::ifstream& file, std::uint64_t fileSize, std::uint64_t& offset, std::uint64_t& size) {
    Ehdr header;
    if (!ReadAt(file, 0, header)) return false;
    // Also turns away a file with no sections, since no index is below a count of 0.
    if (header.e_shentsize != sizeof(Shdr) || header.e_shstrndx >= header.e_shnum) return false;
    // Dividing the remaining space avoids a product or sum that could overflow. With 1000 bytes, a
    // table at 900 and 64-byte headers, 100 / 64 = 1, so a count of 2 is refused.
    if (header.e_shoff > fileSize || header.e_shnum > (fileSize - header.e_shoff) / sizeof(Shdr)) return false;
    Shdr names;
    if (!ReadAt(file, header.e_shoff + std::uint64_t{header.e_shstrndx} * sizeof(Shdr), names)) return false;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Shdr section;
        if (!ReadAt(file, header.e_shoff + std::uint64_t{i} * sizeof(Shdr), section)) return false;
        if (section.sh_name >= names.sh_size) continue;
        char name[sizeof kSectionName] = {};
        file.seekg(static_cast<std::streamoff>(names.sh_offset + section.sh_name));
        file.read(name, sizeof name);
        if (!file) {
            // Twelve bytes are read whatever the name's length, so a short name near the end of
            // the file can run past it. That is no match rather than an error, and the stream must
            // be cleared for the next section.
            file.clear();
            continue;
        }
        // The comparison includes the NUL, so a longer name with the same beginning does not
        // match.
        if (std::memcmp(name, kSectionName, sizeof kSectionName) != 0) continue;
        // A NOBITS section occupies no space in the file, so there would be nothing to read at its
        // offset.
        if (section.sh_type == SHT_NOBITS || section.sh_offset > fileSize ||
            section.sh_size > fileSize - section.sh_offset) {
            return false;
        }
        offset = section.sh_offset;
        size = section.sh_size;
        return true;
    }
    return false;
}

// The raw block of a file, or an error code.
DWORD ReadBlock(const char* path, std::vector<unsigned char>* block, std::uint64_t* blockSize) {
    if (!path) return ERROR_INVALID_PARAMETER;
    std::ifstream file(path, std::ios::binary);
    if (!file) return ERROR_FILE_NOT_FOUND;
    file.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::uint64_t>(file.tellg());
    unsigned char ident[EI_NIDENT] = {};
    file.seekg(0);
    file.read(reinterpret_cast<char*>(ident), sizeof ident);
    if (!file || std::memcmp(ident, ELFMAG, SELFMAG) != 0) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    // Any class other than 64-bit is read with the 32-bit layouts.
    const bool found = ident[EI_CLASS] == ELFCLASS64 ? FindSection<Elf64_Ehdr, Elf64_Shdr>(file, fileSize, offset, size)
                                                     : FindSection<Elf32_Ehdr, Elf32_Shdr>(file, fileSize, offset, size);
    // Eight bytes are the magic and the entry count, the least a block can have. The upper limit
    // bounds the allocation and keeps the size within a DWORD.
    if (!found || size < 8 || size > 0xFFFFFF) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    *blockSize = size;
    // Without a buffer only the section size is reported. The contents go unchecked, so a size can
    // be returned for a block that GetFileVersionInfoA then rejects.
    if (!block) return ERROR_SUCCESS;
    block->resize(size);
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(block->data()), static_cast<std::streamsize>(size));
    return file ? ERROR_SUCCESS : ERROR_BAD_FORMAT;
}

// The top byte is widened first, because 0x80 or more shifted by 24 would overflow an int.
std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

// The block's total size as its own header and entries say, or 0 when damaged.
std::size_t CheckedBlockSize(const unsigned char* block, std::size_t available) {
    if (available < 8 || std::memcmp(block, kMagic, 4) != 0) return 0;
    const std::uint32_t count = Le32(block + 4);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each check keeps the position at or below the available size, so this unsigned
        // subtraction cannot wrap.
        if (available - at < 2) return 0;
        const std::size_t keyLength = block[at] | block[at + 1] << 8;
        at += 2;
        if (available - at < keyLength + 4) return 0;
        at += keyLength;
        const std::size_t valueLength = Le32(block + at);
        at += 4;
        if (available - at < valueLength) return 0;
        at += valueLength;
    }
    // May be less than the available size, as bytes after the last entry are tolerated.
    return at;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
    if (handle) *handle = 0;
    std::uint64_t size = 0;
    const DWORD error = ReadBlock(path, nullptr, &size);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return static_cast<DWORD>(size);
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD /*handle*/, DWORD size, LPVOID data) {
    if (!data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<unsigned char> block;
    std::uint64_t blockSize = 0;
    DWORD error = ReadBlock(path, &block, &blockSize);
    // The caller's buffer must take the whole section; a smaller one gets an error and no partial
    // copy.
    if (error == ERROR_SUCCESS && blockSize > size) error = ERROR_INSUFFICIENT_BUFFER;
    if (error == ERROR_SUCCESS && CheckedBlockSize(block.data(), block.size()) == 0) error = ERROR_BAD_FORMAT;
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

// Keys are stored flat, as whole paths such as \StringFileInfo\041104b0\FileVersion, so the lookup
// is a linear search and not a descent through levels. The result points into the caller's block
// and lasts only as long as that block does.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length) {
    if (!block || !subBlock || !buffer || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    // The block was checked when it was read; its header bounds the walk.
    if (std::memcmp(bytes, kMagic, 4) != 0) {
        SetLastError(ERROR_BAD_FORMAT);
        return FALSE;
    }
    const std::uint32_t count = Le32(bytes + 4);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t keyLength = bytes[at] | bytes[at + 1] << 8;
        const char* key = reinterpret_cast<const char*>(bytes + at + 2);
        // Steps over the length field and the key to the value's length. A 3-byte key with a
        // 5-byte value takes 2 + 3 + 4 + 5 = 14 bytes.
        at += 2 + keyLength;
        const std::size_t valueLength = Le32(bytes + at);
        at += 4;
        // Names compare without regard to case, as the version API does.
        if (keyLength == std::strlen(subBlock) && lstrcmpiA(std::string(key, keyLength).c_str(), subBlock) == 0) {
            *buffer = const_cast<unsigned char*>(bytes + at);
            *length = static_cast<UINT>(valueLength);
            return TRUE;
        }
        at += valueLength;
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}
