#pragma once
// What a client learns about one dictionary word of a translated sentence,
// besides where the word stands: the dictionary, the match's word length and
// the parts of speech on both sides (0: unknown or any). A plain record.

#include <cstdint>

namespace mv {

struct SharedWordEntryInfo {
    std::uint32_t dictID = 0;
    std::uint32_t dictWordLen = 0;
    std::uint32_t sourcePOS = 0;
    std::uint32_t targetPOS = 0;

    bool operator==(const SharedWordEntryInfo&) const = default;
};

}  // namespace mv
