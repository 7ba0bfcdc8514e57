#pragma once
// The alternates of one translated word: every other translation the
// configured dictionaries give its English word, filtered to what fits the
// sentence and ordered for a client. The engine's alternate-word objects own
// one set per word they were asked about and come back to it to inflect,
// match, learn and switch alternates.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dictionary/dictionary_ex.h"
#include "engine/dictionary/entry_pair_handles.h"

namespace mv {

// A word as the client describes it.
struct AltWordInfo {
    std::uint16_t dictID = 0;
    // Low byte: the Japanese conjugation code of the translation; bits 10-15:
    // inflection-form flags.
    std::uint16_t trgPOS = 0;
    // Romaji characters of the dictionary word inside the translation.
    std::uint16_t dictWordLen = 0;
    // The English word's grammar category.
    std::uint32_t srcPOS = 0;
};

inline constexpr std::uint16_t kUnknownDictWordLen = 0xFFFF;
inline constexpr std::uint16_t kTemporaryDictionaryID = 30001;
inline constexpr std::uint16_t kNoGrossClass = 0xFFFF;

// What kind of English word a reading is (Kind: 0 other, 1 adjective,
// 2 adverb, 3 noun, 4 verb, 5 conjunction, 6 preposition, 7 prepositional
// phrase) with the details the client's source part of speech packs.
struct SourceWordForm {
    std::int32_t kind = 0;
    std::int32_t form = 0;
    std::int32_t templateValue = 0;
    std::int32_t prepositionType = 0;
    std::int32_t adjectiveMark = 0;

    bool operator==(const SourceWordForm&) const = default;
};

SourceWordForm SourceWordFormOf(const FinePOS_EX& finePOS);

struct AlternateCandidate {
    int posCode = 0;
    // Dictionary form, after the digit-width conversion; empty once the
    // candidate was dropped or merged into another.
    std::string translation;
    // Empty, or the headword followed by the reading's particle words.
    std::string sourceText;
    std::uint16_t particleStart = 0;
    std::int32_t conjugationClassIndex = 0;
    SourceWordForm form;
    std::unique_ptr<EntryPairHandles> pair;
    std::int32_t priorityClass = 0;
    std::uint16_t japaneseGrossClass = 0;
    std::int32_t enabled = 1;
    // The pairs of the candidates merged into this one.
    std::vector<EntryPairHandles> merged;

    std::string_view ParticleText() const;
    // The source text, or the headword of the reading when there is none.
    std::string SourceTextOrKey() const;
};

// A target word the set has analysed: what followed its inflection ending
// and which form that ending was.
struct KnownTargetWord {
    std::string targetText;
    std::string trailingText;
    std::int16_t endingIndex = -1;
    std::uint16_t trgPOS = 0;
    std::uint16_t dictWordLen = 0;
};

// The settings a set reads: the dictionaries in their configured order and
// the DigitTranslation value (0 "DBCS", 1 "ASCII", 2 "Unchanged").
struct AlternateWordSettings {
    std::vector<Dictionary_EX> dictionaries;
    std::int32_t digitTranslation = 2;
};

inline constexpr int kDigitWidthNone = 0;
inline constexpr int kDigitWidthHalf = 1;
inline constexpr int kDigitWidthFull = 2;

struct AlternateWordSet {
    explicit AlternateWordSet(Dictionary_EX stack) : dictionary(std::move(stack)) {}

    std::int16_t sentenceEndingIndex = -1;
    std::string sentenceTrailingText;
    std::uint16_t sentenceGrossClass = 0;
    // The request's word first, then the English forms it may take.
    std::vector<std::string> sourceForms;
    std::string sentenceBaseForm;
    // The sentence translation first.
    std::vector<KnownTargetWord> knownTargetWords;
    std::vector<AlternateCandidate> candidates;
    Dictionary_EX dictionary;
    std::int32_t digitWidthMode = kDigitWidthNone;
    std::uint16_t requestGrossClass = kNoGrossClass;
    std::uint16_t requestGrossPOS = kNoGrossClass;
};

// One alternate as the client hears of it; the receiver owns the pair.
struct ReportedAlternate {
    std::uint16_t dictionaryNumber = 0;
    bool isUserDictionary = false;
    std::string translation;
    std::string sourceText;
    std::int32_t conjugationClassIndex = 0;
    SourceWordForm form;
    std::int32_t priorityClass = 0;
    std::int32_t enabled = 1;
    std::unique_ptr<EntryPairHandles> pair;
};

using AlternateReport = std::function<void(ReportedAlternate&&)>;

// Builds the set and reports its alternates before returning, the sentence
// translation's own first. Null only when there is no memory for the set;
// a failure of the dictionaries propagates.
std::unique_ptr<AlternateWordSet> NewAlternateWordSet(std::string sourceWord, std::string_view targetWord,
                                                      const AltWordInfo& info, const AlternateWordSettings& settings,
                                                      const AlternateReport& report);
void DeleteAlternateWordSet(AlternateWordSet* set);

// Letters and digits converted by the set's digit-width mode; the text as
// it was when nothing changed.
std::string ApplyDigitWidth(const AlternateWordSet& set, const std::string& text);

// The pair as the member dictionary that produced it knows it: the pair
// itself for an entry of a member, the matching translation of the source
// entry for a derived one, none when there is no such translation.
std::optional<EntryPairHandles> SourceDictionaryPair(const EntryPairHandles& pair, const AlternateWordSet& set);

// The dictionary that holds the reading.
Dictionary_EX DictionaryOfPair(const EntryPairHandles& pair);

// What the dictionary layer calls these attributes of a reading and a
// translation.
bool FinePOSSkipFlag(const FinePOS_EX& finePOS);
bool FinePOSSecondaryFlag(const FinePOS_EX& finePOS);
bool ParaphraseSecondaryFlag(const Paraphrase_EX& paraphrase);
std::int16_t FinePOSRankCode(const FinePOS_EX& finePOS);
std::int16_t ParaphraseRankCode(const Paraphrase_EX& paraphrase);
std::int32_t ParaphraseIdentityKey(const Paraphrase_EX& paraphrase);

}  // namespace mv
