// Strings from the compiled string tables: blocks of sixteen strings, each a
// 16-bit length and that many UTF-16 units, block n + 1 holding the strings
// 16n to 16n + 15, as Windows lays them out.

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/codepage.h"
#include "platform/win32/resource_lookup.h"
#include "platform/win32/resources.h"

namespace {

using mv::win32::ResourceEntry;

// The string's units inside the block, or null when the block lacks it.
const WCHAR* StringInBlock(const ResourceEntry& block, UINT index, std::size_t& length) {
    std::size_t offset = 0;
    for (UINT i = 0; i <= index; ++i) {
        if (offset + 2 > block.size) return nullptr;
        WORD units;
        std::memcpy(&units, block.data + offset, 2);
        offset += 2;
        if (i == index) {
            if (units == 0 || offset + units * 2u > block.size) return nullptr;
            length = units;
            return reinterpret_cast<const WCHAR*>(block.data + offset);
        }
        offset += units * 2u;
    }
    return nullptr;
}

// The string in the best language that has it.
const WCHAR* FindString(HINSTANCE module, UINT id, std::size_t& length) {
    mv::win32::ResourceKey type;
    type.id = RT_STRING_ID;
    mv::win32::ResourceKey name;
    name.id = static_cast<WORD>((id >> 4) + 1);
    DWORD error = ERROR_SUCCESS;
    for (const ResourceEntry* block : mv::win32::FindResourceEntries(module, type, name, 0, error))
        if (const WCHAR* text = StringInBlock(*block, id & 15, length)) return text;
    SetLastError(error == ERROR_SUCCESS ? ERROR_RESOURCE_NAME_NOT_FOUND : error);
    return nullptr;
}

}  // namespace

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    if (!buffer || size < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t length = 0;
    const WCHAR* text = id <= 0xFFFF ? FindString(module, id, length) : nullptr;
    if (size == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = text;
        return text ? static_cast<int>(length) : 0;
    }
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    const std::size_t copied = std::min(length, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text, copied * sizeof(WCHAR));
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t length = 0;
    const WCHAR* text = id <= 0xFFFF ? FindString(module, id, length) : nullptr;
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    const std::string narrow = mv::ToNarrow(std::u16string_view(text, length), CP_ACP);
    std::size_t copied = std::min(narrow.size(), static_cast<std::size_t>(size) - 1);
    // Back up to the start of a character rather than cut it.
    if (copied < narrow.size())
        while (copied > 0 && (static_cast<unsigned char>(narrow[copied]) & 0xC0) == 0x80) --copied;
    std::memcpy(buffer, narrow.data(), copied);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}
