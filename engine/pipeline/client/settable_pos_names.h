#pragma once
// The part-of-speech names a client may set on a stretch of a sentence, in
// the order the engine publishes them, with the tag tokens that mark such a
// stretch in the token stream.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mv {

inline constexpr std::size_t kSettablePOSCount = 13;
// The row a name outside the table counts as.
inline constexpr std::size_t kSettablePOSGroupRow = 6;

// The start and end tag types of a settable part-of-speech name.
struct POSTagTypes {
    std::uint32_t start;
    std::uint32_t end;
};

std::u16string_view SettablePOSName(std::size_t row);
POSTagTypes SettablePOSTagTypes(std::size_t row);
// Exact, case-sensitive; any other name gives the "Group" row.
std::size_t SettablePOSIndexFromName(std::u16string_view name);

// The tag types of a name; a name that is not settable counts as "Group".
POSTagTypes POSTagTypesForName(std::u16string_view name);

}  // namespace mv
