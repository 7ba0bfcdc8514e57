#pragma once
// The phrase search's registry side: the conditions and the search field's
// history in the program's "SearchConfig" section.

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace mv::examples {

inline constexpr DWORD kDefaultHistoryLength = 32;

struct SearchConditions {
    DWORD target = 0;  // 0 all databases, n the database at position n - 1
    DWORD content = 1;
    DWORD title = 1;
    DWORD memo = 1;
    DWORD matchCase = 1;
    bool operator==(const SearchConditions&) const = default;
};

// Missing values, or values of another type, give the defaults.
SearchConditions ReadSearchConditions();
void WriteSearchConditions(const SearchConditions& conditions);

// The history, newest first, up to the first missing, non-text or empty
// entry; `maximum` is "SrchWord" (never written).
std::vector<std::string> LoadSearchHistory(DWORD& maximum);
// Writes the entries in order; entries past them stay as they are.
void SaveSearchHistory(const std::vector<std::string>& history);

}  // namespace mv::examples
