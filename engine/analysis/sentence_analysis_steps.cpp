#include "engine/analysis/sentence_analysis.h"

namespace mv {

int SentenceAnalysis::PrepareWords(const std::vector<Token>&, bool, bool, const PreparationContext&) { return 0; }

void SentenceAnalysis::AddPOSSetting(const POSSettingSpan&) {}

int SentenceAnalysis::LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>&) {
    return kLookUpAllFound;
}

// The chart parser fills this in; until then no sentence has a spanning
// analysis.
int SentenceAnalysis::Parse() { return kParseNoSpanningAnalysis; }

void SentenceAnalysis::ComputeBaseScores() {}

}  // namespace mv
