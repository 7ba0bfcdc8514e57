#pragma once
// Builds a sentence analysis whose chart holds given lexical readings, as
// the word look-up leaves it, so that the parser can be run on it.

#include <cstring>
#include <string>
#include <vector>

#include "engine/analysis/chart_cells.h"
#include "engine/analysis/pos_names.h"
#include "engine/analysis/sentence_analysis.h"

namespace mv::testing {

// One reading: part-of-speech name, grammar code texts and a translation.
struct TestReading {
    std::string pos;
    std::string codes[3];
    std::string translation = "x";
};

struct TestWord {
    std::string text;
    std::vector<TestReading> readings;
};

class ChartFixture {
public:
    explicit ChartFixture(const TranslationOptions& options = TranslationOptions{})
        : dictionary_(Dictionary_EX::CreateTemporaryDictionary()),
          analysis_(std::make_unique<SentenceAnalysis>(options, dictionary_)) {}

    SentenceAnalysis& Analysis() { return *analysis_; }

    // Loads the words and places each reading in its word's cell.
    void Load(const std::vector<TestWord>& words) {
        std::vector<WordRecord> records;
        for (const TestWord& w : words) {
            WordRecord record;
            record.text = w.text;
            records.push_back(record);
        }
        analysis_->LoadPreparedSentence(records, {}, {}, false);
        analysis_->cells.resize(CellCount(words.size()));
        for (std::size_t i = 0; i < words.size(); ++i)
            for (const TestReading& r : words[i].readings) AddReading(i, i, words[i].text, r);
    }

    // A reading of the span first..last (a multi-word reading, or a word's).
    void AddReading(std::size_t first, std::size_t last, const std::string& key, const TestReading& r,
                    std::uint8_t flags = 0) {
        Entry_EX entry = dictionary_->AddEntry(key);
        FinePOS_EX finePOS = entry.AddFinePOS();
        finePOS.EntryRep()->SetPOSCode(finePOS.Id(), POSCodeOfName(r.pos));
        GrammarCodeFields codes{};
        for (int k = 0; k < 3; ++k) std::strncpy(codes[k], r.codes[k].c_str(), sizeof codes[k] - 1);
        finePOS.EntryRep()->SetGrammarCodes(finePOS.Id(), codes);
        Paraphrase_EX paraphrase = finePOS.AddParaphrase();
        paraphrase.EntryRep()->SetStoredTranslation(paraphrase.Id(), r.translation);
        Derivation& d = analysis_->Cell(first, last).AppendDerivation();
        d.link = Derivation::kLexical;
        d.flags = flags;
        d.firstLink = analysis_->AddReading(finePOS);
    }

private:
    Dictionary_EX dictionary_;
    std::unique_ptr<SentenceAnalysis> analysis_;
};

// "w0 w1 ..." each with one reading of the same part of speech.
inline std::vector<TestWord> Words(std::initializer_list<std::pair<const char*, const char*>> words) {
    std::vector<TestWord> out;
    for (const auto& [text, pos] : words) out.push_back({text, {{pos, {"", "", ""}}}});
    return out;
}

}  // namespace mv::testing
