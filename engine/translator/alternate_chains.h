#pragma once
// The chains of alternate sentence translations: the plain-text chain and
// the markup chain with the alternate translator in place of the
// translator, and an optional region of interest marked in the sentence.
// A region of -1 (all bits set) at either end marks nothing.

#include <cstdint>

#include "engine/pipeline/markup/html_annotator.h"
#include "engine/translator/eto_j_alt_translator.h"
#include "engine/translator/mvejb_translator.h"
#include "engine/translator/sgml_mvejb_translator.h"

namespace mv {

inline constexpr std::uint32_t kNoRegion = 0xFFFFFFFFu;

class MVEJAltTranslationChain : public MVEJBTranslator {
public:
    MVEJAltTranslationChain(const PlainChainPreferences& preferences, IUnknown* source, IUnknown* sink,
                            IUnknown* progress, const TranslationSettings& settings, std::uint32_t regionStart,
                            std::uint32_t regionEnd);

    EtoJAltTranslator& AltTranslator() { return translator_; }

private:
    EtoJAltTranslator translator_;
};

class SGMLMVEJAltTranslator : public SGMLMVEJBTranslator {
public:
    SGMLMVEJAltTranslator(const PlainChainPreferences& preferences, const MarkupChainPreferences& markup,
                          IUnknown* source, IUnknown* sink, IUnknown* progress, const TranslationSettings& settings,
                          std::uint32_t regionStart, std::uint32_t regionEnd);

    HTMLAnnotator& Annotator() override { return altAnnotator_; }
    EtoJAltTranslator& AltTranslator() { return translator_; }

private:
    EtoJAltTranslator translator_;
    HTMLAltTransAnnotator altAnnotator_;
};

}  // namespace mv
