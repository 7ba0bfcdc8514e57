#pragma once
// What the per-sentence translator needs of the English analysis: the steps
// of one sentence's analysis (prepare and look up the sentence's words, take
// the client's part-of-speech settings, parse). The analysis subsystem's
// SentenceAnalysis implements them and installs itself
// (translation_services.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/domain_set.h"
#include "engine/pipeline/token.h"
#include "engine/translator/translation_options.h"

namespace mv {

class TokenIdGenerator;
class TokenTextStore;

// Thrown by the analysis when a memory pool or search limit is reached.
class HitLimitException {};
// Leaves the translator and the run without a report.
class SilentExitException {};

// A part-of-speech setting of the client: code, start and end in characters.
struct POSSettingSpan {
    std::uint16_t code = 0;
    std::uint16_t start = 0;
    std::uint16_t end = 0;

    bool operator==(const POSSettingSpan&) const = default;
};

// The translator's three switches, copied into every analysis.
struct AnalysisSwitches {
    bool honourPriority2 = false;
    bool honourPriority5 = false;
    bool technical = false;
};

// What token preparation reads from the chain; nothing is owned.
struct PreparationContext {
    TokenIdGenerator* generator = nullptr;
    TokenTextStore* store = nullptr;
    const std::set<std::uint32_t>* markedTokens = nullptr;
};

// Look-up results.
inline constexpr int kLookUpAllFound = 0;
inline constexpr int kLookUpSomeFailed = 56;
inline constexpr int kLookUpTooManyFailed = 57;
// Parse results.
inline constexpr int kParseComplete = 0;
inline constexpr int kParseNoSpanningAnalysis = 61;
inline constexpr int kParseLimitSalvaged = 62;

class SentenceAnalysisSteps {
public:
    virtual ~SentenceAnalysisSteps() = default;

    virtual void MergeActiveDomains(const DomainSet& domains) = 0;
    // What the text around says to a heading line: the domains it leans to and
    // those a heading's own words may still take.
    virtual void SetSurroundingDomains(const DomainSet& /*leaning*/, const DomainSet& /*open*/) {}
    // Domains counted more than twice, plus those already active.
    virtual DomainSet ActiveDomainSet() const = 0;
    // How often the sentence's own words counted a domain (1-80).
    virtual std::int32_t CountedDomain(int domain) const = 0;

    // Token preparation and loading of the words. The sentence's tokens
    // are handed over only when it ends with EndOfSentence. Returns the
    // status: 0 normal, 1 long sentence, 2 to 5 not to be translated.
    virtual int PrepareWords(const std::vector<Token>& sentence, bool keepTokens, bool longSentence,
                             const PreparationContext& context) = 0;
    virtual std::size_t WordCount() const = 0;
    virtual void AddPOSSetting(const POSSettingSpan& span) = 0;
    // Fits a setting to the sentence's words and keeps it unless it
    // conflicts with a kept one: 0 kept, 131 (nested in or around a word
    // setting) or 132 (crossing) refused, 3 when the sentence has no words
    // (nothing kept, `out` untouched). `out` gets the setting kept or the
    // one it conflicts with.
    virtual std::uint16_t AdjustPOSSetting(const POSSettingSpan& /*span*/, POSSettingSpan& /*out*/) { return 3; }
    // The settings kept, in characters of the sentence, in their order.
    virtual std::vector<POSSettingSpan> POSSettingSpans() { return {}; }
    // Calls `failed` (narrow word, byte position in the narrow sentence
    // text) for each word not found; returns one of the look-up results.
    virtual int LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>& failed) = 0;
    // One of the parse results; with SalvageOnLimit off a limit throws
    // HitLimitException.
    virtual int Parse() = 0;
    virtual void ComputeBaseScores() = 0;
};

class AnalysisServices {
public:
    // A new analysis over the sentence's composite dictionary.
    virtual std::unique_ptr<SentenceAnalysisSteps> NewAnalysis(const TranslationOptions& options,
                                                          const AnalysisSwitches& switches,
                                                          const Dictionary_EX& dictionary) = 0;

protected:
    ~AnalysisServices() = default;
};

}  // namespace mv
