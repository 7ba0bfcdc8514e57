/*
 * Finds the first unknown word by running a chain whose translator only analyses and records the
 * token serials of failed words in undefined_. The grabber reads that same set: at each end of
 * sentence it walks the sentence's source tokens, adds up their lengths and ends the run at the
 * first recorded one.
 */
#include "engine/translator/undefined_word_detector.h"

#include <vector>

#include "engine/pipeline/token_text_store.h"
#include "engine/translator/eos_detector.h"
#include "engine/translator/eto_j_translator.h"

namespace mv {

bool UndefinedWordDetector::SentenceGrabbingConsumer::Pump() {
    const Token token = Source()->NextToken();
    const std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::EndOfFile || type == tokentype::UserCancel) return false;
    if (type != tokentype::EndOfSentence) return true;
    std::vector<Token> components;
    sentences_.GetComponents(token, components);
    for (Token component : components) {
        const auto length = static_cast<std::uint32_t>(tokenTextStore_->TextOf(component).size());
        if (undefined_.count(TokenSerialOf(component))) {
            // running_ carries on across sentences, so the offset counts from the start of the
            // text. In "Hello zqxwv." five letters and a space come first, which gives 6.
            offset_ = running_;
            length_ = length;
            return false;
        }
        running_ += length;
    }
    return true;
}

UndefinedWordDetector::UndefinedWordDetector(Producer* source, const TranslationSettings& settings)
    : BasicTranslator(source, &grabber_, settings), grabber_(Sentences(), undefined_) {
    // The grabber measures source tokens by their text, so it has to read the store of this chain.
    grabber_.SetTokenTextStore(&TextStore());
}

UndefinedWordDetector::~UndefinedWordDetector() = default;

void UndefinedWordDetector::Connect() {
    // Also a translator installed after construction only looks words up.
    if (!Translator()) SetTranslator(nullptr);
    Translator()->SetAnalysisOnly(true);
    Translator()->SetUndefinedWordSet(&undefined_);
    BasicTranslator::Connect();
}

bool UndefinedWordDetector::FindFirst(std::uint32_t& offset, std::uint32_t& length) {
    // Run, never Translate: see EOSDetector::GrabSentence.
    Run();
    // The length marks a hit, because offset 0 is a valid position. Without a hit the caller's
    // variables stay untouched.
    if (grabber_.Length() == 0) return false;
    offset = grabber_.Offset();
    length = grabber_.Length();
    return true;
}

bool FindFirstUndefinedWord(Producer& source, const TranslationSettings& settings, std::uint32_t& offset,
                            std::uint32_t& length) {
    // Declared before the detector and so destroyed after it, once the chain that uses the source
    // is gone.
    BorrowedProducer borrowed(source);
    UndefinedWordDetector detector(&source, settings);
    return detector.FindFirst(offset, length);
}

}  // namespace mv
