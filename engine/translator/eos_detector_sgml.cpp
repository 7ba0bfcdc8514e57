/*
 * Runs the sentence-end search on marked-up text by hooking the markup stages into the detector's
 * chain, after the source and before the sentence ender. Both public searches share one helper and
 * differ in the scheme they pass. Prepare loads the scheme, Connect joins the stages, and
 * GrabSentence of the base then runs the chain.
 */
#include "engine/translator/eos_detector_sgml.h"

namespace mv {

namespace {

FoundSentence FindNextMarkupSentence(Producer& source, const TranslationSettings& settings,
                                     const std::string& schemeLocation, std::uint32_t startFrom,
                                     MarkupErrorSink* errors) {
    FoundSentence found;
    // Skipping happens on the raw source, before the markup stages, so the characters of tags
    // count toward startFrom as well.
    found.skipped = SkipClientUnits(source, startFrom);
    if (found.skipped.endOfInput) return found;
    BorrowedProducer borrowed(source);
    EOSDetectorSGML detector(&source, settings, schemeLocation, errors);
    found.text = detector.GrabSentence();
    return found;
}

}  // namespace

EOSDetectorSGML::EOSDetectorSGML(Producer* source, const TranslationSettings& settings, std::string schemeLocation,
                                 MarkupErrorSink* errors)
    : EOSDetector(source, settings, false),
      schemeLocation_(std::move(schemeLocation)),
      errors_(errors),
      markup_(*this, true) {
    // References are asked before no-translate regions when the grabber opens a compound token.
    Grabber().SetCompoundDatabases(markup_.References(), &markup_.NoTranslate());
}

EOSDetectorSGML::~EOSDetectorSGML() = default;

void EOSDetectorSGML::Prepare() {
    // One scheme per detector, however often it runs.
    if (prepared_) return;
    // Set before the load, so a scheme that fails to load is not read again by the next run.
    prepared_ = true;
    markup_.LoadScheme(schemeLocation_, errors_);
}

void EOSDetectorSGML::Connect() {
    // The base chain is connected first; the markup stages are then joined to it.
    EOSDetector::Connect();
    markup_.ConnectTo(*this);
}

Producer* EOSDetectorSGML::InsertAfterSource(Producer* producer) { return markup_.AfterSource(producer); }

Producer* EOSDetectorSGML::InsertBeforeSentenceEnder(Producer* producer) {
    return markup_.BeforeSentenceEnder(producer);
}

FoundSentence FindNextHTMLSentence(Producer& source, const TranslationSettings& settings, std::uint32_t startFrom,
                                   MarkupErrorSink* errors) {
    return FindNextMarkupSentence(source, settings, BuiltinSchemeLocation("HTMLMarkup"), startFrom, errors);
}

FoundSentence FindNextSGMLSentence(Producer& source, const TranslationSettings& settings,
                                   const std::string& schemeLocation, std::uint32_t startFrom,
                                   MarkupErrorSink* errors) {
    return FindNextMarkupSentence(source, settings, schemeLocation, startFrom, errors);
}

}  // namespace mv
