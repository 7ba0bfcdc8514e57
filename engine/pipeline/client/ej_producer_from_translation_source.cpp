/*
 * Queues marker tokens for tagged stretches and selection regions as the base producer steps
 * through a chunk. The base class calls EmitMarkerTokens before each character it hands on, so
 * markers share its queue with the words. AdjustOffsets keeps both lists aligned with the text
 * while the chunk's line breaks are rewritten.
 */
#include "engine/pipeline/client/ej_producer_from_translation_source.h"

#include <algorithm>
#include <string_view>

#include "engine/pipeline/token_id_generator.h"

namespace mv {

void EJProducerFromITranslationSource::SetSelectionRegions(const std::vector<SelectionRegion>& regions) {
    regions_ = regions;
    std::stable_sort(regions_.begin(), regions_.end(), [](const SelectionRegion& a, const SelectionRegion& b) {
        return a.end - a.start > b.end - b.start;
    });
}

void EJProducerFromITranslationSource::EmitMarkerTokens(std::uint32_t index) {
    TokenIdGenerator& generator = *tokenIdGenerator_;
    // Inner stretches close first: settings are kept longest first.
    for (auto setting = settings_.rbegin(); setting != settings_.rend(); ++setting) {
        if (setting->start + setting->length == index) Queue(generator.NewToken(POSTagTypesForName(setting->name).end));
    }
    for (const SelectionRegion& region : regions_) {
        if (region.start == index) Queue(generator.NewToken(tokentype::StartSelectionRegion));
    }
    // Walks backwards through the longest-first list, so of two regions ending together the
    // shorter closes first.
    for (auto region = regions_.rbegin(); region != regions_.rend(); ++region) {
        if (region->end == index) Queue(generator.NewToken(tokentype::EndSelectionRegion));
    }
    for (const POSSetting& setting : settings_) {
        if (setting.start == index) Queue(generator.NewToken(POSTagTypesForName(setting.name).start));
    }
}

void EJProducerFromITranslationSource::AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) {
    for (SelectionRegion& region : regions_) {
        // Strictly greater: a region starting at position stays put. The addition is unsigned and
        // wraps, so a delta of 0xFFFFFFFF moves an offset back by one.
        if (region.start > position) region.start += delta;
        if (region.end > position) region.end += delta;
    }
    ProducerFromITranslationSource::AdjustOffsets(position, delta, extend);
}

}  // namespace mv
