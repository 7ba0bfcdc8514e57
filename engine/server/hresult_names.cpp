/*
 * Finds a value by binary search in the ascending name table and falls back to hexadecimal text.
 */
#include "engine/server/hresult_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/server/hresult_names_data.h"

namespace mv {

std::string HResultName(HRESULT value) {
    // The table is ordered by unsigned value, so the key is too: 0x80004005 must sort above 1.
    const auto key = static_cast<std::uint32_t>(value);
    const auto* begin = hresult_names::kRows;
    const auto* end = begin + hresult_names::kRowCount;
    const auto* row =
        std::lower_bound(begin, end, key, [](const hresult_names::Row& r, std::uint32_t v) { return r.value < v; });
    if (row != end && row->value == key) return row->name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(key));
    return buffer;
}

}  // namespace mv
