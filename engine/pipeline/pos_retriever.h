#pragma once
// Passes every token on unchanged. At each EndOfSentence it reads the
// sentence's tokens from the sentence database and records which stretches
// the client's part-of-speech tags covered, under the sentence's serial.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/pipeline/filter.h"

namespace mv {

class CompoundTokenDatabase;

struct POSSettingRecord {
    std::uint16_t code = 0;
    std::vector<Token> tokens;
};

// Sentence serial (the EndOfSentence token shifted right by 8) to its records.
using POSSettingTable = std::map<std::uint32_t, std::vector<POSSettingRecord>>;

class POSRetriever : public Filter {
public:
    POSRetriever(Producer* link, TokenIdGenerator* generator, const CompoundTokenDatabase* sentences,
                 POSSettingTable* table);

    Token NextToken() override;

private:
    void CollectSentence(Token endOfSentence);

    const CompoundTokenDatabase* sentences_;
    POSSettingTable* table_;
};

}  // namespace mv
