#pragma once
// The translator stage of the alternate-translation chains. It analyses its
// one sentence once and then hands on, one after the other, every distinct
// Japanese translation the analysis offers, each as a whole sentence, and
// then the end of the input. With a selection region marked in the
// sentence, the alternatives are those of that region's extent.

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/translator/eto_j_translator.h"

namespace mv {

class EtoJAltTranslator : public EtoJTranslator {
public:
    static constexpr std::uint16_t kNotAnalysed = 0xFFFF;
    static constexpr std::uint16_t kScoresPerNode = 20;

    using EtoJTranslator::EtoJTranslator;
    ~EtoJAltTranslator() override;

    std::uint16_t AlternativeCount() const { return alternativeCount_; }
    // Regions in the order their ends were seen.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& SelectionRegions() const { return regions_; }

protected:
    void ProduceNextSentence() override;
    bool InterceptToken(Token token, std::size_t position) override;

private:
    void PrepareAlternatives();

    std::uint16_t alternativeCount_ = kNotAnalysed;
    std::uint32_t produced_ = 0;
    std::set<std::u16string> producedTexts_;
    bool emitted_ = false;
    std::unique_ptr<SentenceAnalysisSteps> analysis_;
    std::vector<Token> sentence_;
    std::deque<std::uint32_t> openStarts_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> regions_;
    std::unique_ptr<AlternateSentenceChooser> chooser_;
};

}  // namespace mv
