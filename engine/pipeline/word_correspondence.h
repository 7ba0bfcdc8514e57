#pragma once
// The word correspondences of translated sentences, filed by the translator
// and read by the stages behind it (the sink consumer, the annotator).

#include <cstdint>
#include <map>
#include <vector>

#include "engine/base/archive_services.h"
#include "engine/pipeline/shared_word_entry_info.h"
#include "engine/pipeline/token.h"

namespace mv {

// One dictionary word: its entry information, the source tokens it covers
// and the target token that renders it (at most one).
struct WordCorrespondence {
    SharedWordEntryInfo info;
    std::vector<Token> sourceTokens;
    std::vector<Token> targetTokens;
};

// Sentence serial (of the sentence's closing token) to its correspondences.
using CorrespondenceMap = std::map<std::uint32_t, std::vector<WordCorrespondence>>;

// Translation-memory match kinds (archive_services.h) filed per sentence serial.
using TMAMatchMap = std::map<std::uint32_t, std::uint32_t>;

}  // namespace mv
