/*
 * Translates attribute values through an inner engine that is made on first use and kept for later
 * ones, and gives back the original value whenever no translation comes out.
 */
#include "engine/translator/html_tag_translator_ex.h"

namespace mv {

HTMLTagTranslator_EX::HTMLTagTranslator_EX(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator,
                                           TokenTextStore* store, AttributeValueTranslatorFactory factory,
                                           bool gateHeldExclusively)
    : HTMLTagTranslator(upstream, tags, generator, store),
      factory_(std::move(factory)),
      gateHeldExclusively_(gateHeldExclusively) {}

HTMLTagTranslator_EX::~HTMLTagTranslator_EX() = default;

std::u16string HTMLTagTranslator_EX::TranslateAttributeValue(const std::u16string& value) {
    if (gateHeldExclusively_ || value.empty()) return value;
    // made_ is set before the factory runs, so a factory that gives null is not asked again for
    // each later value.
    if (!made_) {
        made_ = true;
        if (factory_) engine_ = factory_();
    }
    std::u16string translated;
    if (!engine_ || !engine_->Translate(value, translated) || translated.empty()) return value;
    return translated;
}

}  // namespace mv
