#pragma once
// Sentence ends of HTML and SGML text: the sentence-end detector with the
// markup tokenizer and filters in front of its sentence ender, so that ends
// fall where the markup translation chain puts them. References and
// no-translate regions come back as the text they stood for.

#include <string>

#include "engine/translator/eos_detector.h"
#include "engine/translator/markup_scanning_stages.h"

namespace mv {

class MarkupErrorSink;

class EOSDetectorSGML : public EOSDetector {
public:
    // An empty scheme location reads no scheme; scheme problems go to
    // errors, which may be null.
    EOSDetectorSGML(Producer* source, const TranslationSettings& settings, std::string schemeLocation,
                    MarkupErrorSink* errors);
    ~EOSDetectorSGML() override;

    void Prepare() override;
    void Connect() override;
    Producer* InsertAfterSource(Producer* producer) override;
    Producer* InsertBeforeSentenceEnder(Producer* producer) override;

    SGMLMarkupTags& Tags() { return markup_.Tags(); }

private:
    std::string schemeLocation_;
    MarkupErrorSink* errors_;
    MarkupScanningStages markup_;
    bool prepared_ = false;
};

// The next sentence after startFrom client units; the HTML one reads the
// built-in HTML scheme, the SGML one the scheme at the location.
FoundSentence FindNextHTMLSentence(Producer& source, const TranslationSettings& settings, std::uint32_t startFrom,
                                   MarkupErrorSink* errors);
FoundSentence FindNextSGMLSentence(Producer& source, const TranslationSettings& settings,
                                   const std::string& schemeLocation, std::uint32_t startFrom,
                                   MarkupErrorSink* errors);

}  // namespace mv
