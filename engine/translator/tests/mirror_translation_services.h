#pragma once
// A test double of the analysis and generation that keeps track of where
// each word came from: every word of a sentence comes back as "[word]",
// other text tokens as they are, each with an alignment record pointing at
// its source; blanks are dropped. The order of the output can be given, so
// that a test can make generation reorder words. It is no translation of
// anything.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/translator/analysis_services.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/generation_services.h"
#include "engine/translator/translation_services.h"

namespace mv::testing {

struct MirrorPiece {
    std::string text;  // narrow, as it will be written
    std::uint16_t sourceStart = 0;
    std::uint16_t sourceLength = 0;
};

class MirrorAnalysis final : public SentenceAnalysisSteps {
public:
    void MergeActiveDomains(const DomainSet&) override {}
    DomainSet ActiveDomainSet() const override { return {}; }
    std::int32_t CountedDomain(int) const override { return 0; }
    int PrepareWords(const std::vector<Token>& sentence, bool, bool, const PreparationContext& context) override {
        std::size_t offset = 0;
        for (Token token : sentence) {
            const std::string narrow = NarrowSentenceText(context.store->TextOf(token));
            const std::uint32_t type = TokenTypeOf(token);
            if (IsTextTokenType(type) && !IsBlankToken(token, *context.store) && !narrow.empty()) {
                const bool word = type == tokentype::Word || type == tokentype::Number;
                pieces.push_back({word ? "[" + narrow + "]" : narrow, static_cast<std::uint16_t>(offset),
                                  static_cast<std::uint16_t>(narrow.size())});
            }
            offset += narrow.size();
        }
        return 0;
    }
    std::size_t WordCount() const override { return pieces.size(); }
    void AddPOSSetting(const POSSettingSpan&) override {}
    int LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>&) override {
        return kLookUpAllFound;
    }
    int Parse() override { return kParseComplete; }
    void ComputeBaseScores() override {}

    std::vector<MirrorPiece> pieces;
    std::size_t selected = 0;
};

// Offers one alternative per order the services were given.
class MirrorChooser final : public AlternateSentenceChooser {
public:
    MirrorChooser(MirrorAnalysis& analysis, std::size_t count) : analysis_(analysis), count_(count) {}
    int Prepare(std::uint16_t, std::uint16_t, int) override { return 0; }
    bool CountAlternatives(std::uint16_t* count) override {
        *count = static_cast<std::uint16_t>(count_);
        return true;
    }
    void SelectAlternative(std::uint16_t index) override { analysis_.selected = index; }

private:
    MirrorAnalysis& analysis_;
    std::size_t count_;
};

class MirrorServices final : public AnalysisServices, public GenerationServices {
public:
    std::unique_ptr<SentenceAnalysisSteps> NewAnalysis(const TranslationOptions&, const AnalysisSwitches&,
                                                          const Dictionary_EX&) override {
        return std::make_unique<MirrorAnalysis>();
    }
    GeneratedSentence Generate(SentenceAnalysisSteps& analysis, std::int32_t) override {
        const auto& mirror = static_cast<MirrorAnalysis&>(analysis);
        const std::vector<MirrorPiece>& pieces = mirror.pieces;
        std::vector<std::size_t> order;
        {
            std::lock_guard guard(lock_);
            order = alternatives_.empty() ? order_ : alternatives_[mirror.selected % alternatives_.size()];
            sentences_.push_back(pieces.size());
        }
        if (order.size() != pieces.size()) {
            order.clear();
            for (std::size_t i = 0; i < pieces.size(); ++i) order.push_back(i);
        }
        GeneratedSentence generated;
        for (std::size_t index : order) {
            const MirrorPiece& piece = pieces[index];
            AlignmentRecord record;
            record.targetStart = static_cast<std::uint16_t>(generated.text.size());
            record.targetLength = static_cast<std::uint16_t>(piece.text.size());
            record.sourceStart = piece.sourceStart;
            record.sourceLength = piece.sourceLength;
            generated.text += piece.text;
            generated.records.push_back(record);
        }
        return generated;
    }

    std::unique_ptr<AlternateSentenceChooser> NewAlternateChooser(SentenceAnalysisSteps& analysis) override {
        std::lock_guard guard(lock_);
        if (alternatives_.empty()) return nullptr;
        return std::make_unique<MirrorChooser>(static_cast<MirrorAnalysis&>(analysis), alternatives_.size());
    }

    // One order per alternative translation; none offers only the best.
    void SetAlternatives(std::vector<std::vector<std::size_t>> alternatives) {
        std::lock_guard guard(lock_);
        alternatives_ = std::move(alternatives);
    }

    // The order in which a sentence of that many pieces comes out.
    void SetOrder(std::vector<std::size_t> order) {
        std::lock_guard guard(lock_);
        order_ = std::move(order);
    }
    // Pieces of every sentence generated so far.
    std::vector<std::size_t> Sentences() {
        std::lock_guard guard(lock_);
        return sentences_;
    }

    TranslationServices Services() { return TranslationServices{this, this}; }

private:
    std::mutex lock_;
    std::vector<std::size_t> order_;
    std::vector<std::vector<std::size_t>> alternatives_;
    std::vector<std::size_t> sentences_;
};

// Installs the double for a scope and puts back what was installed.
class InstalledMirror {
public:
    InstalledMirror() : previous_(InstalledTranslationServices()) { InstallTranslationServices(services.Services()); }
    ~InstalledMirror() { InstallTranslationServices(previous_); }
    InstalledMirror(const InstalledMirror&) = delete;
    InstalledMirror& operator=(const InstalledMirror&) = delete;

    MirrorServices services;

private:
    TranslationServices previous_;
};

}  // namespace mv::testing
