#include "engine/pipeline/client/text_offset_adjuster.h"

namespace mv {

void TextOffsetAdjuster::AdjustOffsets(std::uint32_t, std::uint32_t, bool) {}

void AdjustTextRange(TextRange& range, std::uint32_t position, std::uint32_t delta, bool extend) {
    if (range.start < position) {
        // A range that ends at or before the change stays as it is.
        if (range.start + range.length > position) range.length += delta;
        return;
    }
    if (extend && range.start < position + delta) {
        range.length += delta;
    } else {
        range.start += delta;
    }
}

std::u16string ConvertLineBreaksToLF(std::u16string_view text, TextOffsetAdjuster& adjuster) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'\n') {
            // In the adjusted coordinates the CR sits at L, the removed LF at L + 1.
            adjuster.AdjustOffsets(static_cast<std::uint32_t>(out.size()) + 1, 0xFFFFFFFFu, false);
            ++i;
        }
        out.push_back(u'\n');
    }
    return out;
}

std::u16string ConvertLineBreaksToCRLF(std::u16string_view text, TextOffsetAdjuster& adjuster) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\n') {
            adjuster.AdjustOffsets(static_cast<std::uint32_t>(out.size()), 1, true);
            out.push_back(u'\r');
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace mv
