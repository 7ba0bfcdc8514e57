/*
 * Finds the text of the next sentence by running an analysis-only translation chain over a
 * borrowed source and catching the sentence before it is translated. FindNextEnglishSentence first
 * skips to the position, then builds a detector whose pass-through stage joins the sentence stream
 * straight to the grabbing consumer. The grabber adds up token texts until an end token stops the
 * pump.
 */
#include "engine/translator/eos_detector.h"

#include "engine/pipeline/english/english_sentence_ender.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/translator/eto_j_translator.h"

namespace mv {

namespace {

// Compound tokens nest (a word holding a reference); deeper is damage.
constexpr int kDeepestCompound = 16;

bool IsWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v'; }

}  // namespace

std::uint32_t ClientUnitLength(std::u16string_view text) {
    std::uint32_t units = 0;
    for (char16_t c : text) units += c == u'\n' ? 2 : 1;
    return units;
}

SkippedInput SkipClientUnits(Producer& source, std::uint32_t startFrom) {
    SkippedInput skipped;
    // The check comes between tokens, so the skip can overshoot: for "aa", a line feed and "b"
    // with startFrom 3, the line feed takes the count from 2 to 4.
    while (skipped.clientUnits < startFrom) {
        const Token token = source.NextToken();
        if (TokenTypeOf(token) == tokentype::EndOfFile) {
            skipped.endOfInput = true;
            return skipped;
        }
        const TokenTextStore* store = source.GetTokenTextStore();
        if (!store) continue;
        for (char16_t c : store->TextOf(token)) {
            skipped.clientUnits += c == u'\n' ? 2 : 1;
            ++skipped.characters;
            if (c == u'\n') {
                skipped.startsOnNewLine = true;
            } else if (!IsWhiteSpace(c)) {
                skipped.startsOnNewLine = false;
            }
        }
    }
    return skipped;
}

bool EOSDetector::SentenceGrabbingConsumer::Pump() {
    const Token token = Source()->NextToken();
    const std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::EndOfFile || type == tokentype::EndOfSentence || type == tokentype::UserCancel) {
        return false;
    }
    Append(token, 0);
    return true;
}

void EOSDetector::SentenceGrabbingConsumer::Append(Token token, int depth) {
    std::vector<Token> components;
    // A token neither database knows, or one at the depth limit, gives its own stored text instead
    // of its components'.
    if (depth < kDeepestCompound && ((first_ && first_->GetComponents(token, components)) ||
                                     (second_ && second_->GetComponents(token, components)))) {
        for (Token component : components) Append(component, depth + 1);
        return;
    }
    if (tokenTextStore_) text_ += tokenTextStore_->TextOf(token);
}

EOSDetector::EOSDetector(Producer* source, const TranslationSettings& settings, bool startsOnNewLine)
    : BasicTranslator(source, &grabber_, settings) {
    // The analysis-only switch on the next line needs a translator to be in place.
    if (!Translator()) SetTranslator(nullptr);
    Translator()->SetAnalysisOnly(true);
    SentenceEnder()->SetEndedOnLineBreak(startsOnNewLine);
    grabber_.SetTokenTextStore(&TextStore());
}

EOSDetector::~EOSDetector() = default;

// The sentence stream is kept for the pass-through stage and the translator's input becomes null.
// InsertBeforeConsumer then ignores the translator it is handed and feeds the grabber from that
// stage.
Producer* EOSDetector::InsertBeforeTranslator(Producer* producer) {
    passThrough_.SetLink(producer);
    return nullptr;
}

Producer* EOSDetector::InsertBeforeConsumer(Producer* /*producer*/) { return &passThrough_; }

std::u16string EOSDetector::GrabSentence() {
    grabber_.Clear();
    // Run, never Translate: the process-wide options of a run that may be
    // under way are not this chain's to write.
    Run();
    return grabber_.Text();
}

FoundSentence FindNextEnglishSentence(Producer& source, std::uint32_t startFrom, const TranslationSettings& settings) {
    FoundSentence found;
    found.skipped = SkipClientUnits(source, startFrom);
    if (found.skipped.endOfInput) return found;
    // Declared before the detector and so destroyed after it: the source gets its own generator
    // and store back once the chain is gone.
    BorrowedProducer borrowed(source);
    EOSDetector detector(&source, settings, found.skipped.startsOnNewLine);
    found.text = detector.GrabSentence();
    return found;
}

}  // namespace mv
