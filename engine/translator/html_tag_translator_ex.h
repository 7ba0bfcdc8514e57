#pragma once
// The tag translator of the engine's markup chain: attribute values that
// people read (ALT, TITLE...) are translated by a separate engine run with
// the chain's own preferences. One inner engine serves the whole chain. A
// run that holds the dictionary gate alone (it uses translation-memory
// archives) leaves the values as they are: the inner run would wait for
// the gate its own caller holds.

#include <functional>
#include <memory>
#include <string>

#include "engine/pipeline/markup/html_tag_translator.h"

namespace mv {

// Translates one text with a separate engine run.
class AttributeValueTranslator {
public:
    virtual ~AttributeValueTranslator() = default;
    // False when the run failed or gave no text.
    virtual bool Translate(const std::u16string& text, std::u16string& translated) = 0;
};

// Makes the chain's inner engine when the first value needs it; may give
// null (values then stay).
using AttributeValueTranslatorFactory = std::function<std::unique_ptr<AttributeValueTranslator>()>;

class HTMLTagTranslator_EX : public HTMLTagTranslator {
public:
    HTMLTagTranslator_EX(Producer* upstream, MarkupTags* tags, TokenIdGenerator* generator, TokenTextStore* store,
                         AttributeValueTranslatorFactory factory, bool gateHeldExclusively);
    ~HTMLTagTranslator_EX() override;

    bool GateHeldExclusively() const { return gateHeldExclusively_; }

protected:
    // A value the inner run cannot translate stays as it was.
    std::u16string TranslateAttributeValue(const std::u16string& value) override;

private:
    AttributeValueTranslatorFactory factory_;
    bool gateHeldExclusively_;
    bool made_ = false;
    std::unique_ptr<AttributeValueTranslator> engine_;
};

}  // namespace mv
