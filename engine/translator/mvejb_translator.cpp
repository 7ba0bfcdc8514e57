/*
 * Runs a translation chain between a source and a sink given as COM objects. The constructor hands
 * the wrapped source and sink to the base chain, Connect sets up the translator stage once the
 * base has connected, and InsertBeforeConsumer puts posRetriever_ last before the sink. Entries
 * kept by token or sentence serial are dropped through the two Forget methods as the run goes on.
 */
#include "engine/translator/mvejb_translator.h"

#include <cstdlib>

#include "engine/translator/eto_j_translator.h"
#include "interfaces/engine.h"

namespace mv {

MVEJBTranslator::MVEJBTranslator(const PlainChainPreferences& preferences, IUnknown* source, IUnknown* sink,
                                 IUnknown* progress, const TranslationSettings& settings)
    : BasicTranslator(nullptr, nullptr, settings),
      source_(source, &Generator()),
      posRetriever_(nullptr, &Generator(), &Sentences(), &posTable_),
      sink_(preferences.dictionaryList, sink, &posRetriever_, &TextStore(), &source_, progress,
            [this] { ApplyOptions(); }) {
    SetSourceProducer(&source_);
    SetConsumer(&sink_);
    sink_.SetCorrespondenceMap(&Correspondences());
    sink_.SetSentenceDatabase(&Sentences());
    sink_.SetMatchMap(&Matches());
    sink_.SetSentenceWritten([this](const std::vector<Token>& sentence) { ReleaseSentence(sentence); });

    ComPtr<IPOSSettingTranslationSource> preSplit;
    // Offering this interface is the sign that the text comes already split, and the chain then
    // uses sentenceEnder_. With no source, or a source without the interface, the base's choice of
    // ender stands.
    if (source && SUCCEEDED(source->QueryInterface(IidOf<IPOSSettingTranslationSource>(),
                                                   preSplit.ReleaseAndGetVoidAddressOf())) &&
        preSplit) {
        SetSentenceEnder(&sentenceEnder_);
        source_.SetPreSplit(true);
        preSplit_ = true;
    }
    source_.SetEMailPrefixHandling(preferences.handleEMailPrefixes);
}

// The base part still holds the ender member; it must let go of it first.
MVEJBTranslator::~MVEJBTranslator() { SetSentenceEnder(nullptr); }

void MVEJBTranslator::Connect() {
    BasicTranslator::Connect();
    // The lines below use Translator() at once, so SetTranslator(nullptr) has to leave one in
    // place.
    if (!Translator()) SetTranslator(nullptr);
    Translator()->SetUndefinedWordSet(&undefinedWords_);
    Translator()->SetAnalysisOnly(false);
    // A traced run keeps its parses in the order of its sentences.
    Translator()->SetTranslateAhead(std::getenv("MV_TRACE_PARSE") == nullptr);
}

Producer* MVEJBTranslator::InsertBeforeConsumer(Producer* producer) {
    // It was built without an upstream, and the sink has held its address since construction, so
    // only the link on this side is still open.
    posRetriever_.SetLink(producer);
    posRetriever_.SetTokenIdGenerator(&Generator());
    posRetriever_.SetTokenTextStore(&TextStore());
    return &posRetriever_;
}

void MVEJBTranslator::ForgetTokens(const std::vector<Token>& tokens, std::uint32_t sentenceSerial) {
    // Both tables are keyed by serial; an entry left behind would be taken for that of a later
    // token or sentence if its serial were given out again.
    for (Token token : tokens) undefinedWords_.erase(TokenSerialOf(token));
    posTable_.erase(sentenceSerial);
}

void MVEJBTranslator::ForgetReleased(Token token, std::vector<Token>& /*tokens*/) {
    undefinedWords_.erase(TokenSerialOf(token));
}

void MVEJBTranslator::RequestCancel() {
    canceled_.store(true);
    source_.RequestCancel();
    sink_.RequestCancel();
}

// The source's count is the one kept for other threads to read.
std::uint32_t MVEJBTranslator::BytesProcessed() const { return source_.CharactersHandedOn(); }

}  // namespace mv
