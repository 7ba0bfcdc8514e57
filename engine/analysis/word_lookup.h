#pragma once
// The word look-up of one sentence: fills the chart with the lexical
// readings of every span of words (dictionary entries, pseudo-words,
// special tokens, unknown-word readings, the user's part-of-speech
// settings), filters and ranks them, counts the sentence's subject domains
// and sets the parser's effort limits.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/analysis/sentence_analysis.h"
#include "engine/dictionary/dictionary_ex.h"

namespace mv {

// Called by a dictionary when headwords longer than the looked-up text and
// beginning with it may exist.
class ReasonForFurtherLookupsHelper final : public MaybeAnyLongerCallback {
public:
    void MaybeAnyLonger() override { flag = true; }
    bool flag = false;
};

// A new fine POS and paraphrase of the temporary entry `headword`, filled
// from the named template; the caller places the paraphrase's fine POS.
Paraphrase_EX AddSpecialTokenReading(Dictionary_EX& dictionary, const std::string& headword,
                                     const std::string& translationBase, const char* templateName);

// Usable unless its dictionary's learning switched off all its translations.
bool IsFinePOSUsable(const FinePOS_EX& finePOS);

// Each ASCII digit as the Shift-JIS full-width digit and "-" as "{-}"; a
// text of 100 bytes or more is cut to 100 bytes and "...".
std::string FullWidthDigitText(const std::string& text);

// Whether the two readings' parts of speech belong to one group of the
// transfer stage.
bool IsSamePOSGroup(const FinePOS_EX& a, const FinePOS_EX& b);

// Positive prefers the candidate, negative the current reading.
int CompareReadingPreference(const FinePOS_EX* candidate, const FinePOS_EX* current, const SentenceAnalysis& analysis);

// Text tests of the number recogniser.
bool IsDigitsHyphenDigits(const std::string& text);
bool IsOrdinalNumber(const std::string& text, std::string& digits);
bool IsYearNumber(const std::string& text);
bool IsDecimalNumberText(const std::string& text);
// Pairs of a capital and "."; a single last capital only when a period
// follows.
bool IsInitialSequence(const std::string& text, bool periodFollows);

// Relations between a span and the spans around it.
struct SpanRelations {
    bool contains = false;
    bool crosses = false;
    bool inside = false;
    bool equal = false;
};

class WordLookup {
public:
    explicit WordLookup(SentenceAnalysis& analysis) : analysis_(analysis) {}

    // Returns the number of words given unknown-word readings.
    std::uint16_t Run(int mode, const Dictionary_EX& mainDictionary, Dictionary_EX specialTokenDictionary,
                      Dictionary_EX unknownWordDictionary);

    void SetParseLimits();
    std::uint16_t LookUpSpans(const Dictionary_EX& mainDictionary, Dictionary_EX& specialTokenDictionary,
                              Dictionary_EX& unknownWordDictionary);
    void LookUpPseudoWords(const Dictionary_EX& mainDictionary);
    void AddLexicalReading(const FinePOS_EX& finePOS, std::size_t first, std::size_t lengthLessOne, bool markSpan);
    bool CoversWord(std::size_t word) const;
    std::uint16_t SpecialTokenDispatch(std::size_t first, Dictionary_EX& specialTokenDictionary,
                                       Dictionary_EX& unknownWordDictionary);
    void MarkWordCells();

    // Special tokens.
    bool AddNumberReadings(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary);
    bool AddInitialSequenceReading(const WordRecord& word, const WordRecord* next, std::size_t index,
                                   Dictionary_EX& dictionary);
    bool AddInternetAddressReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary);
    bool AddPhoneNumberReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary);
    bool AddIdentifierReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary);
    // A noun written as it stands (codes, names, acronyms).
    void PlaceIdentifierReading(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary);
    void AddCapitalisedWordReadings(const WordRecord& word, std::size_t index, Dictionary_EX& dictionary);
    // Savannah, Amoeba: inside running text, a capitalised word the dictionaries know only
    // as a common noun names something and stays as written. Running text is not
    // title-cased (IsTitleCased), counted once per sentence.
    bool IsNameInRunningText(std::size_t index) const;
    bool IsTitleCased() const;
    // locate is no longer included, wc is faster: a small-letter first word that the
    // dictionaries know only as a verb or an adjective, before is, has, can ..., is the
    // program of that name.
    bool IsProgramNameBeforeItsVerb() const;
    void DropCommonNounReadings(std::size_t index, std::size_t dictionaryReadings);
    // GLib: a word in mixed case that no dictionary spells so keeps no everyday reading.
    void DropDictionaryReadings(std::size_t index, std::size_t dictionaryReadings);
    bool BeginsNounPhrase(std::size_t index) const;
    void DropPrepositionsAdverbReadings();
    void DropClauseOpeningAdverbsOfPhrasalVerbs();
    void DropDegreeThatAwayFromItsAdjective();
    void AddAllCapsWordReadings(Dictionary_EX& tokenDictionary);
    // host A, plan B: a single capital letter after a lower-case word in running
    // text is a label, written as it stands (never the grade or the article).
    void KeepLetterLabels(Dictionary_EX& tokenDictionary);
    // The word's readings give way to one noun reading written as it stands.
    void KeepAsWritten(std::size_t index, Dictionary_EX& tokenDictionary);
    // Debian 12 (bookworm), Ubuntu 22.04 "jammy": a small-letter word alone in brackets or
    // quotes right after a name and its version number is the release's code name, written
    // as it stands (never the common noun it also spells).
    void KeepCodeNames(Dictionary_EX& tokenDictionary);
    // apt -y install, bc -l: a small-letter word right before an option (-x, --all) is the
    // command that takes it, written as it stands (never the adjective or noun it also spells).
    void KeepCommandNames(Dictionary_EX& tokenDictionary);
    // Ctrl+Alt+Delete, Shift+F10: a key combination is one name, whatever its keys mean as words.
    void KeepKeyCombinations(Dictionary_EX& tokenDictionary);
    // click Next, press Enter: a capitalised word after a verb that works a control names the
    // button or key, written as it stands (never the adverb or verb it also spells).
    void KeepControlLabels(Dictionary_EX& tokenDictionary);
    bool IsInstructionTitleCased(std::size_t label) const;
    void FindHyphenGroups();
    void AddWordGroupReadings(Dictionary_EX& specialTokenDictionary);
    // sparse-checkout, fetchmail-ssl, better-known: a hyphenated word the dictionaries do
    // not know as a whole is one word, written as it stands; its parts read apart gave a
    // dash between unrelated words.
    bool IsOneWordCompound(const WordGroup& group) const;
    // Every word of a hyphenated compound starts with a capital (D-Bus, Foo-Bar).
    bool IsCapitalisedCompound(const WordGroup& group) const;
    // Most words outside first..last begin in lower case (running text, not a title).
    bool IsLowerCaseAround(std::size_t first, std::size_t last) const;
    void ApplySetPOSSpan(Dictionary_EX& dictionary, std::size_t first, std::size_t last, std::uint16_t type);
    void ApplyLiteralSections(Dictionary_EX& dictionary);
    void ApplyUserPOSSettings(Dictionary_EX& dictionary);

    // Reading filters.
    void FilterCooccurrenceCodes();
    void DropSwitchedOffReadings();
    void ChooseRestrictedReadings();
    // debs will be kept, the file can be removed: a modal before a verb's plain form is
    // the modal, never the noun (意志, 缶) or another part of speech it is spelt like.
    void KeepModalsBeforeVerbs();
    void ResolveTechnicalReadings();
    void FixRestrictedSpans();
    void EnforcePriorityFourReadings();
    void CountSubjectDomains();
    void DropOffDomainReadings();

    // The span helpers of the filters.
    bool NearbyForcedSpan(std::size_t first, std::size_t last, std::uint16_t mask) const;
    int ForEachRelatedSpan(std::size_t first, std::size_t last, const SpanRelations& relations,
                           const std::function<int(std::size_t, std::size_t)>& function);
    void ClearRelatedSpans(std::size_t first, std::size_t last, bool contains, bool crosses, bool inside);

    // The priority as the look-up counts it (2 and 5 only when allowed).
    int PriorityClass(const FinePOS_EX& finePOS) const;
    const FinePOS_EX& ReadingOf(const Derivation& derivation) const;

private:
    void RecordCaseEvidence(std::size_t first, std::size_t last, const char* entryKey, const std::string& key);
    void AddUsableReadings(const Entry_EX& entry, std::size_t first, std::size_t last);
    void PlaceReading(const Paraphrase_EX& paraphrase, std::size_t index);
    void ReportUndefined(const WordRecord& word);
    FinePOS_EX MakeTechnicalVariant(const FinePOS_EX& reading, const SemanticSlot (&slots)[3]);
    std::size_t LongestSpanEndingAt(std::size_t last) const;
    std::size_t LongestSpanBeginningAt(std::size_t first) const;
    void MarkHyphenGroupGaps(const std::vector<std::uint16_t>& begins, const std::vector<std::uint16_t>& ends);

    SentenceAnalysis& analysis_;
    std::size_t n_ = 0;
};

// The look-up step of the translator: runs the word look-up and returns
// 0, 56 (some words unknown) or 57 (too many: the sentence fails).
std::uint16_t LookUpAllWords(SentenceAnalysis& analysis, UndefinedWordCallback callback, int mode,
                             const Dictionary_EX& dictionary);

}  // namespace mv
