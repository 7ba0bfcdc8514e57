#pragma once
// The per-sentence translator stage. When its queue is empty it pulls one
// whole sentence from upstream, translates it (translation memory first,
// else analysis and generation) and queues the sentence's leading blanks,
// the Japanese text as Word tokens and the closing token. A sentence that
// cannot be translated passes through unchanged; nothing is reported. On
// the way it files each sentence's word correspondences, its archive match
// kind and the words that failed look-up.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/analysis/sentence_tokens_database.h"
#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/domain_set.h"
#include "engine/pipeline/filter.h"
#include "engine/pipeline/word_correspondence.h"
#include "engine/translator/analysis_services.h"
#include "engine/translator/carried_domains.h"
#include "engine/translator/generation_services.h"
#include "engine/translator/sentence_chunks.h"
#include "engine/translator/translation_options.h"
#include "engine/translator/translation_services.h"

namespace mv {

class TBE_ArchiveSet;

// How a chain matches sentences against translation-memory archives; each
// chain carries its own, so that runs do not change each other's.
struct ArchiveMatchOptions {
    bool useFuzzy = true;
    bool allowAnyFormality = false;
    std::int32_t similarityThreshold = 60;
};

class EtoJTranslator : public Filter {
public:
    static constexpr std::uint16_t kWordLimit = 120;
    static constexpr std::uint16_t kLongSentenceThreshold = 120;
    static constexpr std::size_t kLongestToken = 80;
    static constexpr std::uint16_t kRetryParseEffort = 25;
    // A sentence over the word limit, or a long one that fails whole, is
    // translated in chunks of at most this many words.
    static constexpr std::size_t kChunkWords = 40;
    // Longer sentences go in chunks at once: analysing them whole costs
    // more than their length, and rarely gives one reading.
    static constexpr std::size_t kWholeSentenceWords = 60;

    // Rejection reasons.
    static constexpr int kTooManyWords = 2;
    static constexpr int kOverlongToken = 3;
    static constexpr int kSeparatorInSentence = 4;

    // Without services the installed ones are used.
    EtoJTranslator();
    explicit EtoJTranslator(const TranslationServices& services);

    Token NextToken() override;

    // Set by the chain's Connect.
    void SetDictionaries(const std::vector<Dictionary_EX>& dictionaries) {
        dictionaries_ = dictionaries;
        stack_.reset();
    }
    void SetSentenceTokensDatabase(SentenceTokensDatabase* database) { sentences_ = database; }
    void SetCorrespondenceMap(CorrespondenceMap* map) { correspondences_ = map; }
    void SetOptions(const TranslationOptions& options) { options_ = options; }
    void SetMarkedTokenSet(const std::set<std::uint32_t>* marked) { markedTokens_ = marked; }
    void SetMatchMap(TMAMatchMap* map) { matches_ = map; }
    void SetUndefinedWordSet(std::set<std::uint32_t>* words) { undefinedWords_ = words; }
    void SetAnalysisOnly(bool on) { analysisOnly_ = on; }
    void SetAnalysisSwitches(const AnalysisSwitches& switches) { switches_ = switches; }
    void SetArchiveSet(TBE_ArchiveSet* set) { archiveSet_ = set; }
    void SetArchiveMatchOptions(const ArchiveMatchOptions& options) { archiveOptions_ = options; }
    const ArchiveMatchOptions& ArchiveOptions() const { return archiveOptions_; }
    void SetServices(const TranslationServices& services) { services_ = services; }
    // Parses the sentences it has collected ahead on the sentence workers,
    // with the output of one sentence after another.
    void SetTranslateAhead(bool on) { translateAhead_ = on; }

    const TranslationOptions& Options() const { return options_; }
    const AnalysisSwitches& Switches() const { return switches_; }
    bool AnalysisOnly() const { return analysisOnly_; }

    // Collects the next sentence and prepares and looks it up into the
    // caller's analysis; no parse. False when nothing usable was collected.
    virtual bool AnalyseNextSentence(SentenceAnalysisSteps& analysis, const Dictionary_EX& dictionary);

protected:
    struct Sentence {
        std::vector<Token> tokens;
        bool acceptable = true;
        bool longSentence = false;
        // Rejected for its length only: it can be translated in chunks.
        bool tooManyWords = false;
        std::size_t words = 0;
    };

    // Whether the sentence holds English to translate: an ASCII letter, or
    // nothing but ASCII text.
    bool HoldsEnglish(const std::vector<Token>& tokens) const;

    virtual bool PrepareTokens(SentenceAnalysisSteps& analysis, const std::vector<Token>& sentence, bool longSentence,
                               const Dictionary_EX& dictionary);
    virtual bool LookUpWords(SentenceAnalysisSteps& analysis, const Dictionary_EX& dictionary);
    virtual void NoteRejection(int /*reason*/) {}
    virtual bool Parse(SentenceAnalysisSteps& analysis);
    virtual void TransferAndGenerate(std::vector<Token>& output, std::vector<WordCorrespondence>& correspondences,
                                     SentenceAnalysisSteps& analysis, const std::vector<Token>& sentence);
    virtual void ProduceNextSentence();
    virtual bool InterceptToken(Token /*token*/, std::size_t /*position*/) { return false; }
    virtual bool AnalyzeAndGenerate(std::vector<Token>& output, std::vector<WordCorrespondence>& correspondences,
                                    SentenceAnalysisSteps& analysis, const std::vector<Token>& sentence,
                                    bool longSentence);

    Sentence CollectSentence();
    // A sentence as collected, with what its translation and output need.
    struct Collected;
    // A first attempt at a sentence prepared ahead of the sentences before it.
    struct Attempt;
    // How many sentences are collected ahead.
    static constexpr std::size_t kAheadSentences = 16;
    Collected CollectNext();
    // Translates the sentence as one at a time would and queues its output.
    void TranslateAndQueue(Collected& collected);
    void Queue(Collected& collected, bool translated, std::vector<Token>& output,
               std::vector<WordCorrespondence>& correspondences);
    // Collects up to kAheadSentences, parses and generates their first
    // attempts in parallel and queues them in order; from a sentence whose
    // first attempt fails on, the carried domains go as one at a time would.
    void ProduceAhead();
    bool CanTranslateAhead(const Collected& collected) const;
    bool GoesInChunks(const Collected& collected) const;
    // Neither analysed whole nor in chunks: it comes out as it came in.
    bool PassesThrough(const Collected& collected) const;
    bool PrepareAttempt(const Collected& collected, Attempt& attempt);
    void ParseAndGenerate(Attempt& attempt) const;
    static constexpr std::size_t kNoListMark = static_cast<std::size_t>(-1);
    // Where a bullet, dash or number that opens a list item, or the hashes
    // that open a heading, stands, or kNoListMark; `count` is how many tokens
    // the mark takes.
    std::size_t ListMarkIndex(const std::vector<Token>& tokens, std::size_t& count) const;
    // Whether the sentence is a line of code the sentence ender marked.
    bool IsCodeLine(const std::vector<Token>& tokens) const;
    bool TranslateSentence(const Sentence& sentence, std::vector<Token>& output,
                           std::vector<WordCorrespondence>& correspondences);
    // Cuts the sentence at its clause and phrase boundaries and translates
    // each chunk; a chunk that fails is cut again, a single word that fails
    // keeps its English.
    void TranslateInChunks(const Sentence& sentence, std::vector<Token>& output,
                           std::vector<WordCorrespondence>& correspondences);
    void TranslateChunk(const std::vector<Token>& tokens, std::size_t maxWords, std::vector<Token>& output,
                        std::vector<WordCorrespondence>& correspondences);
    std::vector<ChunkToken> ChunkView(const std::vector<Token>& tokens) const;
    void AppendPunctuation(std::u16string_view text, std::vector<Token>& output);
    bool JoinsClausesWithSemicolons(const std::vector<Token>& tokens) const;
    bool TranslateOnce(const Sentence& sentence, std::vector<Token>& output,
                       std::vector<WordCorrespondence>& correspondences);
    bool LookUpInArchives(const std::vector<Token>& sentence, std::vector<Token>& output,
                          std::vector<WordCorrespondence>& correspondences);
    // Records are in characters; spans outside the text are clamped.
    void BuildTranslatedTokens(const std::u16string& text, std::vector<AlignmentRecord> records,
                               const std::vector<Token>& sentence, std::vector<Token>& output,
                               std::vector<WordCorrespondence>& correspondences);
    void RecordUndefinedWords(const std::vector<Token>& sentence);
    // Generation's narrow offsets as characters of the Japanese text and of
    // the sentence's source text.
    void ToWidePositions(GeneratedSentence& generated, const std::vector<Token>& sentence) const;
    // The composite dictionary of the run, built on first use.
    Dictionary_EX Composite();
    bool IsBlank(Token token) const;
    std::u16string_view TextOf(Token token) const;

    AnalysisSwitches switches_;
    std::uint16_t wordLimit_ = kWordLimit;
    std::uint16_t longSentenceThreshold_ = kLongSentenceThreshold;
    std::deque<Token> queue_;
    const std::set<std::uint32_t>* markedTokens_ = nullptr;
    std::vector<POSSettingSpan> spans_;
    SentenceTokensDatabase* sentences_ = nullptr;
    std::set<std::uint32_t>* undefinedWords_ = nullptr;
    CorrespondenceMap* correspondences_ = nullptr;
    std::vector<std::pair<std::string, std::uint16_t>> failedWords_;
    TBE_ArchiveSet* archiveSet_;
    ArchiveMatchOptions archiveOptions_;
    TMAMatchMap* matches_ = nullptr;
    bool analysisOnly_ = false;
    std::vector<Dictionary_EX> dictionaries_;
    // The dictionaries, each behind its rewriting rules, combined in order;
    // built on first use and kept for the run.
    std::optional<Dictionary_EX> stack_;
    TranslationOptions options_;
    CarriedDomains carriedDomains_;
    TranslationServices services_;
    bool translateAhead_ = false;
};

// Narrow text as dictionaries and generation use it: code page 932, with
// what the code page lacks kept as escapes that the wide form restores.
std::string NarrowSentenceText(std::u16string_view text);
std::u16string WideSentenceText(std::string_view narrow);

}  // namespace mv
