#pragma once
// Test doubles of the analysis and generation the translator calls: a
// word-for-word toy that "translates" each word into "<word>" and records
// what the translator asked of it. It is no translation of anything.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"
#include "engine/translator/analysis_services.h"
#include "engine/translator/eto_j_translator.h"
#include "engine/translator/generation_services.h"
#include "engine/translator/translation_services.h"

namespace mv::testing {

struct ToyRecorder {
    int analyses = 0;
    std::vector<std::uint16_t> parseEfforts;
    std::vector<bool> salvageFlags;
    std::vector<std::size_t> wordCounts;
    std::vector<POSSettingSpan> spans;
    // Parse results to give, in order; then kParseComplete.
    std::deque<int> parseResults;
    bool throwLimitOnFailure = false;
    std::set<std::string> unknownWords;
    // Records generation returns instead of its own (narrow byte offsets).
    bool customRecords = false;
    std::string customText;
    std::vector<AlignmentRecord> records;
    // Words that count for a subject domain: word -> (domain, count).
    std::map<std::string, std::pair<int, std::int32_t>> domainWords;
    // The domains each analysis started in.
    std::vector<DomainSet> startDomains;
    // The domains each analysis was told the text around leans to.
    std::vector<DomainSet> surroundingDomains;
    std::vector<DomainSet> openDomains;
    // A sentence holding one of these fails its first parse at effort 0;
    // one holding a hard word fails every parse.
    std::set<std::string> knotWords;
    std::set<std::string> hardWords;
    // Generation writes "[word]" instead of "<word>" in a sentence that
    // starts in this domain (0: never).
    int markedDomain = 0;
    // Parses may run on several threads at once.
    std::mutex parseLock;
};

class ToyAnalysis final : public SentenceAnalysisSteps {
public:
    ToyAnalysis(ToyRecorder& recorder, const TranslationOptions& options) : recorder_(recorder), options_(options) {}

    void MergeActiveDomains(const DomainSet& domains) override {
        domains_ |= domains;
        recorder_.startDomains.push_back(domains);
    }
    void SetSurroundingDomains(const DomainSet& leaning, const DomainSet& open) override {
        recorder_.surroundingDomains.push_back(leaning);
        recorder_.openDomains.push_back(open);
    }
    DomainSet ActiveDomainSet() const override { return domains_; }
    std::int32_t CountedDomain(int domain) const override {
        std::int32_t count = 0;
        for (const std::string& word : words_) {
            const auto found = recorder_.domainWords.find(word);
            if (found != recorder_.domainWords.end() && found->second.first == domain) count += found->second.second;
        }
        return count;
    }
    int PrepareWords(const std::vector<Token>& sentence, bool, bool longSentence,
                     const PreparationContext& context) override {
        for (Token token : sentence) {
            const std::u16string_view text = context.store->TextOf(token);
            const std::uint32_t type = TokenTypeOf(token);
            if ((type == tokentype::Word || type == tokentype::Number) && !text.empty() && text != u" ")
                words_.push_back(NarrowSentenceText(text));
        }
        recorder_.wordCounts.push_back(words_.size());
        return longSentence ? 1 : 0;
    }
    std::size_t WordCount() const override { return words_.size(); }
    void AddPOSSetting(const POSSettingSpan& span) override { recorder_.spans.push_back(span); }
    int LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>& failed) override {
        int result = kLookUpAllFound;
        std::uint16_t position = 0;
        for (const std::string& word : words_) {
            if (recorder_.unknownWords.count(word)) {
                failed(word, position);
                result = kLookUpSomeFailed;
            }
            position = static_cast<std::uint16_t>(position + word.size() + 1);
        }
        return result;
    }
    int Parse() override {
        std::lock_guard lock(recorder_.parseLock);
        recorder_.parseEfforts.push_back(options_.parseEffort);
        recorder_.salvageFlags.push_back(options_.salvageOnLimit);
        int result = kParseComplete;
        const auto holds = [&](const std::set<std::string>& set) {
            return std::any_of(words_.begin(), words_.end(), [&](const std::string& w) { return set.count(w) > 0; });
        };
        if ((options_.parseEffort == 0 && holds(recorder_.knotWords)) || holds(recorder_.hardWords))
            result = kParseNoSpanningAnalysis;
        if (!recorder_.parseResults.empty()) {
            result = recorder_.parseResults.front();
            recorder_.parseResults.pop_front();
        }
        if (result != kParseComplete && !options_.salvageOnLimit && recorder_.throwLimitOnFailure)
            throw HitLimitException();
        return result;
    }
    void ComputeBaseScores() override {}

    const std::vector<std::string>& Words() const { return words_; }

private:
    ToyRecorder& recorder_;
    TranslationOptions options_;
    DomainSet domains_;
    std::vector<std::string> words_;
};

class ToyServices final : public AnalysisServices, public GenerationServices {
public:
    std::unique_ptr<SentenceAnalysisSteps> NewAnalysis(const TranslationOptions& options, const AnalysisSwitches&,
                                                  const Dictionary_EX&) override {
        ++recorder.analyses;
        return std::make_unique<ToyAnalysis>(recorder, options);
    }
    GeneratedSentence Generate(SentenceAnalysisSteps& analysis, std::int32_t) override {
        GeneratedSentence generated;
        if (recorder.customRecords) {
            generated.text = recorder.customText;
            generated.records = recorder.records;
            return generated;
        }
        const bool marked = recorder.markedDomain != 0 && analysis.ActiveDomainSet().Contains(recorder.markedDomain);
        for (const std::string& word : static_cast<ToyAnalysis&>(analysis).Words()) {
            AlignmentRecord record;
            record.targetStart = static_cast<std::uint16_t>(generated.text.size());
            generated.text += (marked ? "[" : "<") + word + (marked ? "]" : ">");
            record.targetLength = static_cast<std::uint16_t>(word.size() + 2);
            generated.records.push_back(record);
        }
        return generated;
    }

    TranslationServices Services() { return TranslationServices{this, this}; }

    ToyRecorder recorder;
};

}  // namespace mv::testing
