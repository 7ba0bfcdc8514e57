/*
 * Builds two variants of the sentence chains in which an alternate translator, held as a member,
 * takes the place of the default one. Each constructor lets the base build its chain, turns off
 * the release of finished tokens, installs the translator and passes the optional region to the
 * source producer.
 */
#include "engine/translator/alternate_chains.h"

namespace mv {
namespace {

std::vector<SelectionRegion> RegionOf(std::uint32_t start, std::uint32_t end) {
    // One unset end is enough to drop the region: (5, kNoRegion) gives an empty list, (5, 9) one
    // region.
    if (start == kNoRegion || end == kNoRegion) return {};
    return {SelectionRegion{start, end}};
}

}  // namespace

MVEJAltTranslationChain::MVEJAltTranslationChain(const PlainChainPreferences& preferences, IUnknown* source,
                                                 IUnknown* sink, IUnknown* progress,
                                                 const TranslationSettings& settings, std::uint32_t regionStart,
                                                 std::uint32_t regionEnd)
    : MVEJBTranslator(preferences, source, sink, progress, settings) {
    // Every alternative ends with the same closing token.
    KeepFinishedTokens();
    SetTranslator(&translator_);
    SourceProducer().SetSelectionRegions(RegionOf(regionStart, regionEnd));
}

SGMLMVEJAltTranslator::SGMLMVEJAltTranslator(const PlainChainPreferences& preferences,
                                             const MarkupChainPreferences& markup, IUnknown* source, IUnknown* sink,
                                             IUnknown* progress, const TranslationSettings& settings,
                                             std::uint32_t regionStart, std::uint32_t regionEnd)
    : SGMLMVEJBTranslator(preferences, markup, source, sink, progress, settings),
      altAnnotator_(nullptr, &Tags(), &Generator(), &TextStore(), &Correspondences(), &StateRecord()) {
    // Every alternative ends with the same closing token and starts from
    // the same element state.
    KeepFinishedTokens();
    // Installed as a stage that is not owned: the member is destroyed before the base class, which
    // must not delete it.
    SetTranslator(&translator_);
    SourceProducer().SetSelectionRegions(RegionOf(regionStart, regionEnd));
}

}  // namespace mv
