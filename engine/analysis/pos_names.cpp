/*
 * Translates both ways over one static table: a code indexes it after a bounds check, and a name
 * is found through a hash map built on first use.
 */
#include "engine/analysis/pos_names.h"

#include <unordered_map>
#include <string>

#include "engine/analysis/pos_tables_data.h"

namespace mv {

const char* const* DictionaryPOSNameTable() { return pos_data::kPOSNames; }

int POSNameCount() { return pos_data::kPOSNameCount; }

const char* POSName(int code) {
    if (code < 0 || code >= pos_data::kPOSNameCount) return nullptr;
    return pos_data::kPOSNames[code];
}

int POSCodeOfName(std::string_view name) {
    static const std::unordered_map<std::string_view, int> codes = [] {
        std::unordered_map<std::string_view, int> map;
        // emplace keeps the first insertion, so the lowest code answers for a repeated name.
        for (int code = 0; code < pos_data::kPOSNameCount; ++code) map.emplace(pos_data::kPOSNames[code], code);
        return map;
    }();
    auto found = codes.find(name);
    return found == codes.end() ? -1 : found->second;
}

}  // namespace mv
