// The word search over the sentence records of a long translation: 2,000
// sentences on 2,000 lines, the caret in the last one (target 1 ms).

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "quick/window/translated_sentence.h"

namespace {

using mv::quick::TranslatedSentence;

// Times the lookup of the word at one caret position in a long translation. MakeTranslation builds
// the data once, adding for each sentence a record with its word entries and one line to each
// pane, so that records and lines stay in the same order. Only the lookup itself runs in the timed
// loop.
struct Translation {
    std::vector<TranslatedSentence> records;
    std::u16string sourcePane;
    std::u16string translationPane;
};

Translation MakeTranslation(int sentences) {
    Translation made;
    for (int i = 0; i < sentences; ++i) {
        TranslatedSentence record;
        // The record ends in CR LF and the pane line in LF alone, so a source sentence is 31 units
        // long here and 30 in the pane.
        record.source = u"The old man read a good book.\r\n";
        record.translation = u"老人は良い本を読んだ。\r\n";
        record.entries.emplace_back(std::vector<mv::TextRange>{{4, 3}}, std::vector<mv::TextRange>{{0, 2}},
                                    mv::SharedWordEntryInfo{1, 3, 0, 0});
        record.entries.emplace_back(std::vector<mv::TextRange>{{8, 3}}, std::vector<mv::TextRange>{{4, 1}},
                                    mv::SharedWordEntryInfo{1, 4, 0, 0});
        made.sourcePane += u"The old man read a good book.\n";
        made.translationPane += u"老人は良い本を読んだ。\n";
        made.records.push_back(std::move(record));
    }
    return made;
}

void BM_FindWordAtOverTwoThousandSentences(benchmark::State& state) {
    const Translation translation = MakeTranslation(2000);
    // The pane holds 2000 * 30 = 60,000 units, so this is 59,980, offset 10 of the last line: the
    // "n" of "man", which the second entry covers as start 8, length 3.
    const auto position = static_cast<std::uint32_t>(translation.sourcePane.size() - 20);
    for (auto _ : state) {
        mv::quick::WordHit hit;
        const bool found = mv::quick::FindWordAt(translation.records, translation.sourcePane,
                                                 translation.translationPane, mv::quick::PaneSide::Source, position,
                                                 hit);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_FindWordAtOverTwoThousandSentences)->Unit(benchmark::kMicrosecond);

}  // namespace
