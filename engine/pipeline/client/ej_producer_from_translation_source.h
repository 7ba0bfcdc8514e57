#pragma once
// The source producer of the English-to-Japanese chains: adds marker tokens
// before the character at their position, closing before opening ones.
// Part-of-speech settings become the tag tokens of their names (nested
// stretches open outside-in and close inside-out); selection regions of an
// alternate-translation request become StartSelectionRegion and
// EndSelectionRegion. Positions are compared inside the current chunk.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/pipeline/client/producer_from_translation_source.h"
#include "engine/pipeline/client/settable_pos_names.h"

namespace mv {

struct SelectionRegion {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    bool operator==(const SelectionRegion&) const = default;
};

class EJProducerFromITranslationSource : public ProducerFromITranslationSource {
public:
    EJProducerFromITranslationSource(IUnknown* source, TokenIdGenerator* generator)
        : ProducerFromITranslationSource(source, generator) {}

    // Kept longest first.
    void SetSelectionRegions(const std::vector<SelectionRegion>& regions);
    const std::vector<SelectionRegion>& SelectionRegions() const { return regions_; }

    void AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) override;

protected:
    void EmitMarkerTokens(std::uint32_t index) override;

private:
    std::vector<SelectionRegion> regions_;
};


}  // namespace mv
