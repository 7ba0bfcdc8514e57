/*
 * Creates GUIDs and converts them to and from their braced text, and supplies an ordering and a
 * hash for containers. Format produces the text for the narrow and wide callers alike, while
 * ParseBraced does the reading for CLSIDFromString and IIDFromString. Strings returned through
 * StringFromCLSID and StringFromIID are in CoTaskMemAlloc memory that the caller must free.
 */
#include "platform/com/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/com/memory.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

template <class Char>
std::basic_string<Char> Format(const GUID& g) {
    // The integer fields are laid out high byte first by shifting, so the text is the same on any
    // host byte order. Data4 is already a byte array and is copied as it is.
    unsigned char bytes[16];
    bytes[0] = static_cast<unsigned char>(g.Data1 >> 24);
    bytes[1] = static_cast<unsigned char>(g.Data1 >> 16);
    bytes[2] = static_cast<unsigned char>(g.Data1 >> 8);
    bytes[3] = static_cast<unsigned char>(g.Data1);
    bytes[4] = static_cast<unsigned char>(g.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(g.Data2);
    bytes[6] = static_cast<unsigned char>(g.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(g.Data3);
    std::memcpy(bytes + 8, g.Data4, 8);
    std::basic_string<Char> text;
    text.reserve(38);
    text.push_back(Char('{'));
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give digit groups of 8-4-4-4-12; a byte 0x5E prints
        // as "5E".
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back(Char('-'));
        text.push_back(Char(kHex[bytes[i] >> 4]));
        text.push_back(Char(kHex[bytes[i] & 0xF]));
    }
    text.push_back(Char('}'));
    return text;
}

HRESULT ToCoTaskString(const std::u16string& text, LPOLESTR* out) {
    if (!out) return E_INVALIDARG;
    auto* buffer = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!buffer) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
    *out = buffer;
    return S_OK;
}

// Null text means GUID_NULL and succeeds. Text that does not parse returns the caller's chosen
// code and leaves *out untouched.
HRESULT ParseBraced(LPCOLESTR text, GUID* out, HRESULT failure) {
    if (!out) return E_INVALIDARG;
    if (!text) {
        *out = GUID_NULL;
        return S_OK;
    }
    std::u16string_view view(text);
    // 38 characters are 32 digits, 4 hyphens and 2 braces.
    if (view.size() != 38 || view.front() != u'{') return failure;
    const auto parsed = mv::ParseGuid(view);
    if (!parsed) return failure;
    *out = *parsed;
    return S_OK;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid) return E_INVALIDARG;
    unsigned char bytes[16];
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // requests only the remainder and retries on EINTR.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return E_FAIL;
        }
        filled += static_cast<std::size_t>(n);
    }
    // The masks keep the random low bits: 0xAB becomes 0x4B here, so the third text group starts
    // with 4, and 0xFF in bytes[8] becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
    guid->Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(guid->Data4, bytes + 8, 8);
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) {
    // 39 is the 38 characters plus the terminator, which the returned count includes; 0 reports a
    // missing or short buffer.
    if (!buffer || cchMax < 39) return 0;
    const auto text = Format<char16_t>(guid);
    std::memcpy(buffer, text.c_str(), 39 * sizeof(OLECHAR));
    return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return ToCoTaskString(Format<char16_t>(clsid), text); }
HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return ToCoTaskString(Format<char16_t>(iid), text); }

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) { return ParseBraced(text, clsid, CO_E_CLASSSTRING); }
HRESULT IIDFromString(LPCOLESTR text, LPIID iid) { return ParseBraced(text, iid, E_INVALIDARG); }

namespace mv {

std::string FormatGuid(const GUID& guid) { return Format<char>(guid); }
std::u16string FormatGuidW(const GUID& guid) { return Format<char16_t>(guid); }

// Comparing the fields from first to last as unsigned numbers gives the same order as sorting the
// formatted texts.
bool GuidLess::operator()(const GUID& a, const GUID& b) const {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    return std::memcmp(a.Data4, b.Data4, 8) < 0;
}

std::size_t GuidHash::operator()(const GUID& g) const {
    std::size_t h = g.Data1;
    // Multiplication binds tighter than ^, so the hash is scaled before each new part is mixed in,
    // which makes the position of a value count. Unsigned overflow simply wraps.
    h = h * 1000003u ^ g.Data2;
    h = h * 1000003u ^ g.Data3;
    for (BYTE b : g.Data4) h = h * 1000003u ^ b;
    return h;
}

}  // namespace mv
