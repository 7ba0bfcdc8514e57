#include "engine/server/hresult_names.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/server/engine_tables_data.h"

namespace mv {

std::string HResultName(HRESULT value) {
    const auto key = static_cast<std::uint32_t>(value);
    const auto* begin = engine_tables::kHResultNames;
    const auto* end = begin + engine_tables::kHResultNameCount;
    const auto* row =
        std::lower_bound(begin, end, key, [](const engine_tables::HResultNameRow& r, std::uint32_t v) { return r.value < v; });
    if (row != end && row->value == key) return row->name;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%lx", static_cast<unsigned long>(key));
    return buffer;
}

}  // namespace mv
