// libFuzzer target: random rows of lexical readings (and island marks,
// beam settings and long sentences with clause words) through the chart
// parser, the tree extraction and the clause splitter with a test grammar.
// Limits may be hit; nothing may crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis/chart_parser.h"
#include "engine/analysis/tests/chart_fixture.h"

namespace mv {
const GrammarTables& SmallTestGrammar();
}

namespace {

const char* const kCategories[] = {"N", "VT01", "VI01", "CMA", "ADJ", "PREP", "NP", "VP", "S"};
const char* const kWords[] = {"dogs", ",", "and", "he", "(", ")", "zxjOPENQ", "zxjCLOSEQ", "zxjDASH",
                              ":", "10", "who", "but", "the", "said", "it", "they", "cats"};
const char* const kCodes[] = {"", "S", "P", "B", "#", "9", "PSC1", "about", "S1I0", "0_G"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t shape = next();
    const std::size_t words = 1 + next() % 90;
    mv::testing::ChartFixture chart;
    std::vector<mv::testing::TestWord> row;
    for (std::size_t i = 0; i < words; ++i) {
        mv::testing::TestWord word{kWords[next() % std::size(kWords)], {}};
        const int readings = next() % 3;
        for (int r = 0; r < readings; ++r)
            word.readings.push_back({kCategories[next() % std::size(kCategories)],
                                     {kCodes[next() % std::size(kCodes)], kCodes[next() % std::size(kCodes)], ""}});
        row.push_back(word);
    }
    chart.Load(row);
    mv::SentenceAnalysis& analysis = chart.Analysis();
    // A multi-word reading and a few marked or island spans.
    while (at + 3 <= size) {
        const std::size_t first = next() % words;
        const std::size_t last = first + next() % (words - first);
        const std::uint8_t what = next();
        mv::SpanCell& cell = analysis.Cell(first, last);
        if (what & 1) chart.AddReading(first, last, "span", {kCategories[what % std::size(kCategories)], {"", "", ""}});
        if (what & 2) cell.flags |= mv::SpanCell::kMarkedSpan;
        if (what & 4) cell.flags |= mv::SpanCell::kIsland;
        if (what & 8) {
            cell.flags |= mv::SpanCell::kIsland;
            cell.setPOSType = static_cast<std::uint16_t>(1 + what % 7);
        }
    }
    analysis.beamWidth = static_cast<std::uint16_t>(shape % 20);
    analysis.scoreWindow = static_cast<float>((shape >> 5) % 4);
    analysis.optionBytes[3] = shape & 0x10 ? 0 : 1;
    if (shape & 0x80) analysis.analysisFlags |= mv::SentenceAnalysis::kPreferMarkedReadings;
    try {
        mv::ChartParser(analysis, mv::SmallTestGrammar()).Parse();
    } catch (const mv::HitLimitException&) {
    }
    return 0;
}
