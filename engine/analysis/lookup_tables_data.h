#pragma once
// Tables of the word look-up, generated from data/ at build time.

#include <cstdint>

namespace mv::lookup_data {

struct ParseEffortRow {
    std::uint16_t beamWidth[11];
    float scoreWindow[11];
    float pruningMargin;
};

extern const ParseEffortRow kParseEffortTable[12];
extern const char* const kCooccurrenceCodes[];
extern const int kCooccurrenceCodeCount;

}  // namespace mv::lookup_data
