#include "engine/browsing/xml/c_number_text.h"

#include <charconv>
#include <cstdlib>
#include <locale.h>

namespace mv {

std::u16string FormatFixedSix(double value) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::u16string(buffer, result.ptr);
}

bool ScanFloat(std::u16string_view text, float& value) {
    // Only ASCII can be part of a number or of the white space before it.
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        if (c == 0 || c >= 0x80) break;
        narrow += static_cast<char>(c);
    }
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const float scanned = strtof_l(narrow.c_str(), &end, cLocale);
    if (end == narrow.c_str()) return false;
    value = scanned;
    return true;
}

}  // namespace mv
