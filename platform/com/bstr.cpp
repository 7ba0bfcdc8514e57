/*
 * Allocates, measures and frees length-prefixed UTF-16 strings, and gives the owning class its
 * copies and conversions. New strings are built in AllocateBytes, whose block layout the measuring
 * and freeing code relies on when it steps back from the text pointer. Ordinary text has no such
 * header, so it must not be passed where a BSTR is expected.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/win32/codepage.h"

namespace {

// The block begins 8 bytes before the text so that the text stays aligned;
// the byte length sits in the 4 bytes right before the first character.
constexpr std::size_t kHeader = 8;

BSTR AllocateBytes(const void* source, std::size_t bytes) {
    if (bytes > std::numeric_limits<UINT>::max() - kHeader - sizeof(OLECHAR)) return nullptr;
    // Three characters are 6 bytes and take 8 + 6 + 2 = 16: the length at offset 4, the text at 8
    // and the terminator at 14.
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const auto length = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &length, sizeof length);  // keeps the header initialised
    std::memcpy(block + kHeader - sizeof length, &length, sizeof length);
    unsigned char* text = block + kHeader;
    if (source) {
        std::memcpy(text, source, bytes);
    } else {
        std::memset(text, 0, bytes);
    }
    text[bytes] = 0;
    text[bytes + 1] = 0;
    return reinterpret_cast<BSTR>(text);
}

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kHeader; }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > std::numeric_limits<UINT>::max() / sizeof(OLECHAR)) return nullptr;
    return AllocateBytes(text, std::size_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return AllocateBytes(bytes, length); }

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target) return FALSE;
    BSTR fresh = SysAllocString(text);
    // A null text is no failure: the target becomes null and the result is TRUE.
    if (text && !fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
    if (!target) return FALSE;
    // text may point into *target, so copy before freeing.
    BSTR fresh = SysAllocStringLen(text, length);
    if (!fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

void SysFreeString(BSTR text) {
    if (text) std::free(BlockOf(text));
}

UINT SysStringByteLen(BSTR text) {
    if (!text) return 0;
    std::uint32_t length;
    std::memcpy(&length, reinterpret_cast<unsigned char*>(text) - sizeof length, sizeof length);
    return length;
}

// An odd byte count loses its last byte here: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

namespace mv {

// An empty view, even one with null data, gives an allocated empty BSTR and not a null one.
Bstr::Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

// The view points into a temporary that lives until the delegated constructor has copied the text.
Bstr::Bstr(std::string_view utf8) : Bstr(std::u16string_view(mv::ToWide(utf8, CP_UTF8))) {}

Bstr::Bstr(const Bstr& other) : text_(other.Copy()) {}

Bstr& Bstr::operator=(const Bstr& other) {
    if (this != &other) {
        BSTR fresh = other.Copy();
        SysFreeString(text_);
        text_ = fresh;
    }
    return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
    if (this != &other) {
        SysFreeString(text_);
        text_ = other.Detach();
    }
    return *this;
}

BSTR Bstr::Copy() const {
    if (!text_) return nullptr;
    // Copied by byte length, so embedded zeros and an odd last byte survive.
    return SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text_), SysStringByteLen(text_));
}

std::string Bstr::Utf8() const { return mv::ToNarrow(View(), CP_UTF8); }

std::u16string_view BstrView(BSTR text) {
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace mv
