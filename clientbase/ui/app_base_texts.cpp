/*
 * Finds texts by binary search in two constant tables and picks the column of the language. Both
 * lookups rely on the rows standing in ascending key order; a row out of order could be missed.
 */
#include "clientbase/ui/app_base_texts.h"

#include <algorithm>

#include "clientbase/ui/app_base_texts_data.h"

namespace mv::client {

namespace {

using app_base_texts::TextRow;

const TextRow* Find(const TextRow* rows, int count, long key) {
    const TextRow* end = rows + count;
    // For a key that falls in a gap, lower_bound stops at the next larger row, or at the end,
    // hence both tests below.
    const TextRow* found =
        std::lower_bound(rows, end, key, [](const TextRow& row, long wanted) { return row.key < wanted; });
    return found != end && found->key == key ? found : nullptr;
}

int Column(int language) { return language == 0 || language == 1 ? language : 2; }

}  // namespace

const char* AppBaseMessage(int number, int language) {
    const TextRow* row = Find(app_base_texts::kMessages, app_base_texts::kMessageCount, number);
    return row ? row->text[Column(language)] : nullptr;
}

std::optional<std::string> ErrorCodeText(unsigned code, int language) {
    const TextRow* row = Find(app_base_texts::kErrorCodes, app_base_texts::kErrorCodeCount, static_cast<long>(code));
    if (!row) return std::nullopt;
    return row->silent ? std::string() : std::string(row->text[Column(language)]);
}

}  // namespace mv::client
