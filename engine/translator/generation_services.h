#pragma once
// What the per-sentence translator needs of transfer and Japanese
// generation: the Japanese text of an analysed sentence and its alignment
// with the source. The generation subsystem implements it and installs
// itself (translation_services.h).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pipeline/shared_word_entry_info.h"

namespace mv {

class SentenceAnalysisSteps;

// Target and source spans: byte offsets into the narrow (code page 932)
// texts as generation gives them, characters once the translator has
// converted them.
struct AlignmentRecord {
    std::uint16_t targetStart = 0;
    std::uint16_t targetLength = 0;
    std::uint16_t sourceStart = 0;
    std::uint16_t sourceLength = 0;
    SharedWordEntryInfo info;
};

struct GeneratedSentence {
    std::string text;  // code page 932
    std::vector<AlignmentRecord> records;
};

class GenerationServices {
public:
    // Transfer and generation over the analysis's best parse.
    virtual GeneratedSentence Generate(SentenceAnalysisSteps& analysis, std::int32_t formality) = 0;

protected:
    ~GenerationServices() = default;
};

}  // namespace mv
