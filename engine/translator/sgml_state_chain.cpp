/*
 * Works out which elements are open at the end of a marked-up text, without translating it. The
 * chain reads the source through the markup stages into a recorder, and the consumer pulls
 * straight from that recorder, past the translator. Prepare must have loaded the scheme and any
 * earlier state before the record is used; ElementState runs the chain and then takes the record's
 * texts.
 */
#include "engine/translator/sgml_state_chain.h"

#include "engine/translator/eos_detector.h"
#include "engine/translator/eto_j_translator.h"

namespace mv {

// The record and the recorder ask markup_ for its tags while being built, so markup_ must be
// declared before them. The consumer is a member too, not yet built when the base is, so it is set
// in the body.
SGMLStateChain::SGMLStateChain(Producer* source, const TranslationSettings& settings, std::string schemeLocation,
                               MarkupErrorSink* errors, MarkupLineRules lineRules,
                               std::vector<std::u16string> initialTexts)
    : BasicTranslator(source, nullptr, settings),
      schemeLocation_(std::move(schemeLocation)),
      errors_(errors),
      initialTexts_(std::move(initialTexts)),
      markup_(*this, false),
      record_(&markup_.Tags(), &TextStore(), &Generator()),
      recorder_(nullptr, &markup_.Tags(), &Generator(), &TextStore(), &record_) {
    SetConsumer(&consumer_);
    consumer_.SetTokenTextStore(&TextStore());
    record_.SetLineRules(lineRules);
    // The record keeps the tokens of the open elements to the end.
    KeepFinishedTokens();
}

SGMLStateChain::~SGMLStateChain() = default;

void SGMLStateChain::Prepare() {
    // The flag is set before loading, so later calls do nothing and cannot read the initial texts
    // into the record twice.
    if (prepared_) return;
    prepared_ = true;
    markup_.LoadScheme(schemeLocation_, errors_);
    // The saved elements are read once the scheme says which are empty.
    if (!initialTexts_.empty()) record_.LoadSnapshot(initialTexts_);
}

void SGMLStateChain::Connect() {
    BasicTranslator::Connect();
    markup_.ConnectTo(*this);
}

Producer* SGMLStateChain::InsertAfterSource(Producer* producer) { return markup_.AfterSource(producer); }

Producer* SGMLStateChain::InsertBeforeSentenceEnder(Producer* producer) {
    return markup_.BeforeSentenceEnder(producer);
}

// Hangs passThrough_ on the recorder and offers the translator no stage. InsertBeforeConsumer then
// hands out passThrough_ and ignores its own producer, which is what takes the translator's side
// out of the consumer's path.
Producer* SGMLStateChain::InsertBeforeTranslator(Producer* producer) {
    recorder_.SetLink(producer);
    passThrough_.SetLink(&recorder_);
    return nullptr;
}

Producer* SGMLStateChain::InsertBeforeConsumer(Producer* /*producer*/) { return &passThrough_; }

std::vector<std::u16string> SGMLStateChain::ElementState() {
    // Run, never Translate: see EOSDetector::GrabSentence.
    Run();
    return record_.SnapshotTexts();
}

// The same computation with the built-in HTML scheme in place of a given location.
std::vector<std::u16string> ComputeHTMLElementState(Producer& source, const TranslationSettings& settings,
                                                    MarkupErrorSink* errors, MarkupLineRules lineRules,
                                                    const std::vector<std::u16string>& initialTexts) {
    return ComputeSGMLElementState(source, settings, BuiltinSchemeLocation("HTMLMarkup"), errors, lineRules,
                                   initialTexts);
}

std::vector<std::u16string> ComputeSGMLElementState(Producer& source, const TranslationSettings& settings,
                                                    const std::string& schemeLocation, MarkupErrorSink* errors,
                                                    MarkupLineRules lineRules,
                                                    const std::vector<std::u16string>& initialTexts) {
    // Declared before the chain, so it is destroyed after it. The result is made of strings of its
    // own and does not depend on the chain's text store.
    BorrowedProducer borrowed(source);
    SGMLStateChain chain(&source, settings, schemeLocation, errors, lineRules, initialTexts);
    return chain.ElementState();
}

}  // namespace mv
