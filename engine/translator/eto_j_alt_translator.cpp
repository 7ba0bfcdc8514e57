/*
 * Hands on the distinct translations of one sentence, each call to ProduceNextSentence queueing
 * one of them and the last an end-of-file token. The first call collects and analyses the sentence
 * and counts its alternatives; later calls reuse that analysis, so it lives as long as the stage.
 * Selection marks seen while collecting limit the alternatives to a region.
 */
#include "engine/translator/eto_j_alt_translator.h"

#include "engine/pipeline/token_id_generator.h"

namespace mv {

EtoJAltTranslator::~EtoJAltTranslator() {
    // The chooser works on the analysis.
    chooser_.reset();
    analysis_.reset();
}

// Returning true keeps a mark out of the position count in CollectSentence, so regions are
// measured in the sentence's text alone.
bool EtoJAltTranslator::InterceptToken(Token token, std::size_t position) {
    const std::uint32_t type = TokenTypeOf(token);
    if (type == tokentype::StartSelectionRegion) {
        openStarts_.push_back(static_cast<std::uint32_t>(position));
        return true;
    }
    if (type == tokentype::EndSelectionRegion) {
        if (!openStarts_.empty()) {
            // An end closes the latest open start: starts at 0 and 4 with ends at 9 and 12 give
            // (4, 9), then (0, 12). An end without a start is dropped.
            regions_.emplace_back(openStarts_.back(), static_cast<std::uint32_t>(position));
            openStarts_.pop_back();
        }
        return true;
    }
    return false;
}

void EtoJAltTranslator::PrepareAlternatives() {
    const Sentence sentence = CollectSentence();
    sentence_ = sentence.tokens;
    alternativeCount_ = 0;
    // A count of zero makes ProduceNextSentence hand the sentence on untranslated; a failed
    // preparation or parse below ends the same way.
    if (!sentence.acceptable || !services_.analysis || !services_.generation) return;
    const Dictionary_EX composite = Composite();
    TranslationOptions options = options_;
    options.scoresPerNode = kScoresPerNode;
    analysis_ = services_.analysis->NewAnalysis(options, switches_, composite);
    DomainSet domains = composite->SubjectDomains();
    domains |= carriedDomains_.Set();
    analysis_->MergeActiveDomains(domains);
    analysis_->SetSurroundingDomains(carriedDomains_.LeaningSet(), carriedDomains_.OpenSet());
    if (!PrepareTokens(*analysis_, sentence_, sentence.longSentence, composite) || !Parse(*analysis_)) return;
    analysis_->ComputeBaseScores();
    chooser_ = services_.generation->NewAlternateChooser(*analysis_);
    if (!chooser_) {
        // Without a usable chooser the analysis still offers its one default translation.
        alternativeCount_ = 1;
        return;
    }
    // The region whose end came first is used, and without one the range runs from 0 to 0xFFFF,
    // the whole sentence.
    const std::uint16_t start = regions_.empty() ? 0 : static_cast<std::uint16_t>(regions_.front().first);
    const std::uint16_t end = regions_.empty() ? 0xFFFF : static_cast<std::uint16_t>(regions_.front().second);
    if (chooser_->Prepare(start, end, 0) != 0) {
        alternativeCount_ = 1;
        return;
    }
    std::uint16_t count = 0;
    alternativeCount_ = chooser_->CountAlternatives(&count) ? count : 0;
}

void EtoJAltTranslator::ProduceNextSentence() {
    if (!queue_.empty()) return;
    if (alternativeCount_ == kNotAnalysed) PrepareAlternatives();
    for (;;) {
        if (produced_ >= alternativeCount_) {
            // Something has already gone out, so the input ends here; otherwise the source
            // sentence goes out once in place of a translation.
            if (emitted_) {
                queue_.push_back(tokenIdGenerator_->NewToken(tokentype::EndOfFile));
                return;
            }
            if (correspondences_ && !sentence_.empty()) (*correspondences_)[TokenSerialOf(sentence_.back())].clear();
            queue_.insert(queue_.end(), sentence_.begin(), sentence_.end());
            emitted_ = true;
            return;
        }
        if (alternativeCount_ > 1 && chooser_) chooser_->SelectAlternative(static_cast<std::uint16_t>(produced_));
        ++produced_;
        GeneratedSentence generated = services_.generation->Generate(*analysis_, options_.formality);
        const std::u16string text = WideSentenceText(generated.text);
        // The same words again: the next alternative is tried at once.
        if (!producedTexts_.insert(text).second) continue;

        ToWidePositions(generated, sentence_);
        std::vector<Token> output;
        std::vector<WordCorrespondence> correspondences;
        BuildTranslatedTokens(text, std::move(generated.records), sentence_, output, correspondences);
        const Token closing = sentence_.back();
        if (correspondences_) (*correspondences_)[TokenSerialOf(closing)] = std::move(correspondences);
        // The source's leading blanks are repeated before each alternative, since the generated
        // text replaces the tokens after them.
        for (Token token : sentence_) {
            if (token == closing || !IsBlank(token)) break;
            queue_.push_back(token);
        }
        queue_.insert(queue_.end(), output.begin(), output.end());
        queue_.push_back(closing);
        emitted_ = true;
        return;
    }
}

}  // namespace mv
