#pragma once
// Globally unique identifiers: the names of interfaces, classes and type
// libraries. Text form is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
constexpr bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
inline constexpr CLSID CLSID_NULL{};

// A fresh random (version 4) identifier.
HRESULT CoCreateGuid(GUID* guid);

// Writes "{…}" (upper case, 38 characters plus the terminator); returns the
// number of characters written including the terminator, 0 when cchMax is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax);
// The "{…}" text in memory from CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Parse "{…}" in any case; CO_E_CLASSSTRING / E_INVALIDARG on bad text.
// ProgIDs are not accepted here (see CLSIDFromProgID in activation.h).
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

namespace mv {

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <class Char>
constexpr std::optional<GUID> ParseGuidText(std::basic_string_view<Char> text) {
    if (text.size() == 38) {
        if (text.front() != Char('{') || text.back() != Char('}')) return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    unsigned char bytes[16] = {};
    int n = 0;
    for (std::size_t i = 0; i < 36; ++i) {
        const auto c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != Char('-')) return std::nullopt;
            continue;
        }
        if (c > Char(0x7F)) return std::nullopt;
        const int hi = HexDigit(static_cast<char>(c));
        if (hi < 0) return std::nullopt;
        const auto c2 = text[++i];
        if (c2 > Char(0x7F)) return std::nullopt;
        const int lo = HexDigit(static_cast<char>(c2));
        if (lo < 0) return std::nullopt;
        bytes[n++] = static_cast<unsigned char>(hi * 16 + lo);
    }
    GUID g{};
    g.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
    return g;
}
}  // namespace detail

// Parses "{…}" or the bare 36-character form, hex digits in any case.
constexpr std::optional<GUID> ParseGuid(std::string_view text) { return detail::ParseGuidText(text); }
constexpr std::optional<GUID> ParseGuid(std::u16string_view text) { return detail::ParseGuidText(text); }

// For identifiers written in code: MakeGuid("AD753890-8CF1-44BF-A8C5-10B604A3BE0C").
// In a constant expression a malformed text does not compile.
constexpr GUID MakeGuid(std::string_view text) {
    const auto g = ParseGuid(text);
    if (!g) throw std::invalid_argument("malformed GUID text");
    return *g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry holds it.
std::string FormatGuid(const GUID& guid);
std::u16string FormatGuidW(const GUID& guid);

// Ordering and hashing, so identifiers can key maps.
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const;
};
struct GuidHash {
    std::size_t operator()(const GUID& g) const;
};

}  // namespace mv
