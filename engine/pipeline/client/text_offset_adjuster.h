#pragma once
// Keeping recorded text ranges right while a text is rewritten. Offsets count
// UTF-16 units from 0; all arithmetic is unsigned 32-bit and wraps, so a
// removal is a delta of 0xFFFFFFFF (-1).

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct TextRange {
    std::uint32_t start = 0;
    std::uint32_t length = 0;

    bool operator==(const TextRange&) const = default;
};

// Told where a text changed: delta units were inserted at position (or
// removed there, delta negative). With extend, an insertion at the start of
// a range joins that range. The base keeps no ranges and does nothing.
class TextOffsetAdjuster {
public:
    virtual ~TextOffsetAdjuster() = default;
    virtual void AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend);
};

// The rule every adjuster applies to one range.
void AdjustTextRange(TextRange& range, std::uint32_t position, std::uint32_t delta, bool extend);

// CR LF becomes LF (the adjuster hears of each removed unit), a lone CR
// becomes LF, everything else is copied.
std::u16string ConvertLineBreaksToLF(std::u16string_view text, TextOffsetAdjuster& adjuster);

// Every LF becomes CR LF; a range that begins at the LF grows to cover the
// CR, ranges behind it move by one.
std::u16string ConvertLineBreaksToCRLF(std::u16string_view text, TextOffsetAdjuster& adjuster);

}  // namespace mv
