#pragma once
// What the per-sentence translator needs of transfer and Japanese
// generation: the Japanese text of an analysed sentence and its alignment
// with the source. The generation subsystem implements it and installs
// itself (translation_services.h).

#include <cstdint>
#include <memory>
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

// The other translations of an analysed sentence (its score graph has its
// base scores): each selected alternative is what the next Generate of the
// analysis produces.
class AlternateSentenceChooser {
public:
    virtual ~AlternateSentenceChooser() = default;
    // The alternatives of the extent [start, end) (0 and 0xFFFF: the whole
    // sentence); 0 on success, non-zero when only the best translation is
    // available.
    virtual int Prepare(std::uint16_t start, std::uint16_t end, int flags) = 0;
    // The number of alternatives; false (and 0) when it cannot be computed.
    virtual bool CountAlternatives(std::uint16_t* count) = 0;
    virtual void SelectAlternative(std::uint16_t index) = 0;
};

class GenerationServices {
public:
    // Transfer and generation over the analysis's best parse.
    virtual GeneratedSentence Generate(SentenceAnalysisSteps& analysis, std::int32_t formality) = 0;
    // A chooser over the analysis (which it does not own); null when the
    // generation offers only the best translation.
    virtual std::unique_ptr<AlternateSentenceChooser> NewAlternateChooser(SentenceAnalysisSteps& /*analysis*/) {
        return nullptr;
    }

protected:
    ~GenerationServices() = default;
};

}  // namespace mv
