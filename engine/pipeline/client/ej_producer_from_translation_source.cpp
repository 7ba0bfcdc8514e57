#include "engine/pipeline/client/ej_producer_from_translation_source.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/pipeline/token_id_generator.h"

namespace mv {
namespace {

struct SettableName {
    std::u16string_view name;
    POSTagTypes tags;
};

constexpr std::array<SettableName, 13> kSettableNames{{
    {u"Noun", {tokentype::POSNoun, tokentype::EndPOSNoun}},
    {u"Verb", {tokentype::POSVerb, tokentype::EndPOSVerb}},
    {u"Adjective", {tokentype::POSAdjective, tokentype::EndPOSAdjective}},
    {u"Adverb", {tokentype::POSAdverb, tokentype::EndPOSAdverb}},
    {u"Auxiliary", {tokentype::POSAuxiliary, tokentype::EndPOSAuxiliary}},
    {u"Conjunction", {tokentype::POSConjunction, tokentype::EndPOSConjunction}},
    {u"Group", {tokentype::POSGroup, tokentype::EndPOSGroup}},
    {u"Noun Phrase", {tokentype::POSNounPhrase, tokentype::EndPOSNounPhrase}},
    {u"Verb Phrase", {tokentype::POSVerbPhrase, tokentype::EndPOSVerbPhrase}},
    {u"Adjective Phrase", {tokentype::POSAdjPhrase, tokentype::EndPOSAdjPhrase}},
    {u"Adverb Phrase", {tokentype::POSAdverbPhrase, tokentype::EndPOSAdverbPhrase}},
    {u"Prepositional Phrase", {tokentype::POSPrepPhrase, tokentype::EndPOSPrepPhrase}},
    {u"Untranslated", {tokentype::POSLiteral, tokentype::EndPOSLiteral}},
}};

}  // namespace

POSTagTypes POSTagTypesForName(std::u16string_view name) {
    for (const SettableName& entry : kSettableNames) {
        if (entry.name == name) return entry.tags;
    }
    return {tokentype::POSGroup, tokentype::EndPOSGroup};
}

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
    for (auto region = regions_.rbegin(); region != regions_.rend(); ++region) {
        if (region->end == index) Queue(generator.NewToken(tokentype::EndSelectionRegion));
    }
    for (const POSSetting& setting : settings_) {
        if (setting.start == index) Queue(generator.NewToken(POSTagTypesForName(setting.name).start));
    }
}

void EJProducerFromITranslationSource::AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) {
    for (SelectionRegion& region : regions_) {
        if (region.start > position) region.start += delta;
        if (region.end > position) region.end += delta;
    }
    ProducerFromITranslationSource::AdjustOffsets(position, delta, extend);
}

}  // namespace mv
