/*
 * Converts registry data between stored bytes and text, without any state besides a constant table
 * of types. DisplayData and ParseData choose the form by type and leave the rest to the hex
 * functions: DisplayData falls back to them for types without a form of their own and for numbers
 * of the wrong size, ParseData for the remaining types. The parsers return nullopt unless the
 * whole text fits, so a caller never gets a partly parsed value.
 */
#include "platform/win32/registry/tools/value_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry/registry_text.h"

namespace mv::registry {

namespace {

struct TypeEntry {
    DWORD type;
    const char* name;
};

constexpr TypeEntry kTypes[] = {
    {REG_NONE, "REG_NONE"},         {REG_SZ, "REG_SZ"},         {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"},     {REG_DWORD, "REG_DWORD"},   {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {REG_LINK, "REG_LINK"},         {REG_MULTI_SZ, "REG_MULTI_SZ"}, {REG_QWORD, "REG_QWORD"},
};

std::string Narrow(std::u16string_view units) { return mv::ToNarrow(units, CP_UTF8); }

// The NUL is added as a UTF-16 unit before the conversion to bytes, so it takes two bytes: "a"
// becomes four bytes.
std::string StringWithNul(std::string_view utf8) {
    std::u16string units = mv::ToWide(utf8, CP_UTF8);
    units.push_back(u'\0');
    return UnitsToBytes(units);
}

template <class Number>
std::optional<Number> ParseNumber(std::string_view text) {
    int base = 10;
    // A lone "0x" is too short for this branch, is read as decimal, stops at the 'x' and is
    // refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing characters, signs and numbers too large for the type all end in nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string HexNumber(std::uint64_t value) {
    // Enough room: 64 bits take at most 16 hex digits.
    char buffer[24];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    (void)error;
    return "0x" + std::string(buffer, end);
}

}  // namespace

// Types outside the table come out as a hex number, which ParseTypeName does not take back.
std::string TypeName(DWORD type) {
    for (const auto& entry : kTypes)
        if (entry.type == type) return entry.name;
    return HexNumber(type);
}

// The name must match exactly, including its case.
std::optional<DWORD> ParseTypeName(std::string_view name) {
    for (const auto& entry : kTypes)
        if (name == entry.name) return entry.type;
    return std::nullopt;
}

std::string HexBytes(std::string_view bytes, std::string_view separator) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) text += separator;
        // Without the cast a byte from 80 up could be negative, and the shift would give an index
        // outside the digits.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Each byte takes exactly two digits, and a separator of 0 means none. With ',' the text "01,ff"
// gives two bytes, while "01," fails for want of digits after the comma. Empty text gives empty
// data.
std::optional<std::string> ParseHexBytes(std::string_view text, char separator) {
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!bytes.empty() && separator) {
            if (text[i] != separator) return std::nullopt;
            ++i;
        }
        unsigned value = 0;
        if (i + 2 > text.size()) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no digit, so "0g" reads one digit and is
        // caught by the end check.
        if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
        bytes.push_back(static_cast<char>(value));
        i += 2;
    }
    return bytes;
}

std::string DisplayData(DWORD type, std::string_view bytes) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        std::u16string units = BytesToUnits(bytes);
        // c_str() cuts the text at the first NUL, so whatever is stored after it is not shown.
        return Narrow(std::u16string_view(units.c_str()));
    }
    case REG_MULTI_SZ: {
        const std::u16string units = BytesToUnits(bytes);
        std::vector<std::u16string> items;
        std::size_t start = 0;
        while (start < units.size()) {
            // A last item without its NUL runs to the end of the data.
            const std::size_t end = std::min(units.find(u'\0', start), units.size());
            if (end == start) break;  // the empty item that ends the list
            items.push_back(units.substr(start, end - start));
            start = end + 1;
        }
        std::string text;
        // The units a, NUL, b, NUL, NUL give two items and are shown as a\0b.
        for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "\\0" : "") + Narrow(items[i]);
        return text;
    }
    case REG_DWORD:
        if (bytes.size() == 4) {
            std::uint32_t value;
            // Copied because the bytes need not be aligned for an integer.
            std::memcpy(&value, bytes.data(), 4);
            return HexNumber(value);
        }
        break;
    case REG_QWORD:
        if (bytes.size() == 8) {
            std::uint64_t value;
            std::memcpy(&value, bytes.data(), 8);
            return HexNumber(value);
        }
        break;
    default:
        break;
    }
    return HexBytes(bytes, "");
}

std::optional<std::string> ParseData(DWORD type, std::string_view text) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return StringWithNul(text);
    case REG_MULTI_SZ: {
        std::string bytes;
        std::size_t start = 0;
        while (!text.empty()) {
            const std::size_t end = text.find("\\0", start);
            // For the last item end is npos, and the huge length makes substr take the rest.
            bytes += StringWithNul(text.substr(start, end - start));
            if (end == std::string_view::npos) break;
            start = end + 2;
        }
        // One more UTF-16 NUL ends the list. The text a\0b becomes five units, 10 bytes; empty
        // text gives just these two bytes.
        return bytes + std::string(2, '\0');
    }
    case REG_DWORD: {
        const auto value = ParseNumber<std::uint32_t>(text);
        if (!value) return std::nullopt;
        // The bytes are in the machine's own order, as DisplayData reads them back.
        return std::string(reinterpret_cast<const char*>(&*value), 4);
    }
    case REG_QWORD: {
        const auto value = ParseNumber<std::uint64_t>(text);
        if (!value) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(&*value), 8);
    }
    default:
        return ParseHexBytes(text, 0);
    }
}

}  // namespace mv::registry
