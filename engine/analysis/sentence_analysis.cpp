/*
 * Sets up, loads and tears down the working state of one sentence. The constructors copy the
 * translation options into fields and create the temporary dictionaries, and LoadPreparedSentence
 * then brings in the words, groups and pseudo-word readings. Teardown goes from the dependent to
 * the owner: scores and trees first, then the contents of the cells, the cells themselves, the
 * readings and finally the variant dictionaries.
 */
#include "engine/analysis/sentence_analysis.h"

#include <algorithm>
#include <cstring>

#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_helpers.h"

namespace mv {

namespace {

Dictionary_EX NewTemporaryDictionary(std::uint16_t number) {
    Dictionary_EX dictionary = Dictionary_EX::CreateTemporaryDictionary();
    dictionary->SetDictionaryNumber(number);
    return dictionary;
}

}  // namespace

SentenceAnalysis::SentenceAnalysis(const TranslationOptions& options, const Dictionary_EX& dictionary)
    : weightPercent(options.weight),
      levelCode(options.properNounMode),
      selectionMode(options.selectionMode),
      optionAfterSelection(options.showArts ? 1 : 0),
      formality(options.formality),
      formalityFlag(options.removeYou != 0 ? 1 : 0),
      threeWayCode(options.digitMode),
      optionBytes{static_cast<std::uint8_t>(options.transDialog), static_cast<std::uint8_t>(options.transParenAtEnd),
                  static_cast<std::uint8_t>(options.shortenRepeatedLetters),
                  static_cast<std::uint8_t>(options.salvageOnLimit)},
      optionAfterLevel(options.showGLOMs ? 1 : 0),
      effortPercentage(options.parseEffort),
      specialTokenDictionary(NewTemporaryDictionary(kSpecialTokenDictionary)),
      unknownWordDictionary(NewTemporaryDictionary(kUnknownWordDictionary)),
      dictionaryPriorities(options.dictionaryStack),
      mainDictionary_(dictionary) {
    // The option block: the auxiliary-verb choices, then the 20 switches.
    static_assert(sizeof(options.auxVerbChoices) + TranslationOptions::kSubjectDomainCount == 132);
    // The choices are copied as raw bytes, so their memory layout is the layout of the block. The
    // switches must stay its last bytes, because LoadPreparedSentence finds them by counting back
    // from the end.
    std::memcpy(optionBlock.data(), options.auxVerbChoices.data(), sizeof(options.auxVerbChoices));
    for (int i = 0; i < TranslationOptions::kSubjectDomainCount; ++i) {
        optionBlock[sizeof(options.auxVerbChoices) + static_cast<std::size_t>(i)] =
            options.subjectDomains[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    domainCounts.Reset();
}

SentenceAnalysis::SentenceAnalysis(const TranslationOptions& options, const AnalysisSwitches& switches,
                                   const Dictionary_EX& dictionary)
    : SentenceAnalysis(options, dictionary) {
    // Set after the delegated constructor has finished; the third flag is read by
    // LoadPreparedSentence, so it has to be in place before a sentence is loaded.
    stageFlags = {static_cast<std::uint8_t>(switches.honourPriority2),
                  static_cast<std::uint8_t>(switches.honourPriority5), static_cast<std::uint8_t>(switches.technical)};
}

SentenceAnalysis::~SentenceAnalysis() {
    Reset();
    // Readings go before the dictionaries that hold their entries.
    cells.clear();
    readings.clear();
    words.clear();
    variantDictionaries.clear();
    treePool.ReleaseAll(false);
    cellPool.ReleaseAll(false);
}

// Replaces the words, groups and pseudo-word readings with copies and drops the old cells. A true
// flag sets state to 1, which also marks the sentence as not to be parsed.
void SentenceAnalysis::LoadPreparedSentence(const std::vector<WordRecord>& preparedWords,
                                            const std::vector<WordGroup>& groups,
                                            const std::vector<PseudoWordReading>& preparedReadings, bool flag) {
    words = preparedWords;
    wordGroups = groups;
    pseudoWordReadings = preparedReadings;
    state = flag ? 1 : 0;
    cells.clear();
    if (stageFlags[2]) domainCounts.SetMode(DomainCounts::kTechnicalMode);
    if (optionBlock[optionBlock.size() - TranslationOptions::kSubjectDomainCount + kDomainTwoSwitch]) {
        SetDomainBit(domainCounts.ActiveDomains(), 1, true);
    }
    wordCount = static_cast<std::uint16_t>(words.size());
    if (state == 1) analysisFlags |= kDoNotParse;
}

std::uint16_t SentenceAnalysis::SetMode(std::uint16_t value) {
    const std::uint16_t previous = mode;
    mode = value;
    return previous;
}

// Collects text from first to last, both included, comparing tokens by serial number. A newline
// becomes one space and other non-text tokens add nothing.
std::u16string SentenceAnalysis::SourceTextBetween(Token first, Token last) const {
    std::u16string text;
    if (!textStore) return text;
    bool inside = false;
    for (Token token : tokens) {
        if (!inside && TokenSerialOf(token) == TokenSerialOf(first)) inside = true;
        if (!inside) continue;
        const std::uint32_t type = TokenTypeOf(token);
        if (type == tokentype::Newline) {
            text += u' ';
        } else if (IsTextTokenType(type)) {
            text += textStore->TextOf(token);
        }
        // Tested only once first has been passed, so equal ends give a single token.
        if (TokenSerialOf(token) == TokenSerialOf(last)) return text;
    }
    // Reached when last does not follow first: the text then runs to the end of the tokens, or is
    // empty if first was not found either.
    return text;
}

std::u16string SentenceAnalysis::BracedSourceText(Token first, Token last) const {
    return u"{" + SourceTextBetween(first, last) + u"}";
}

void SentenceAnalysis::ClearWords() {
    words.clear();
    wordGroups.clear();
}

// Walks the cells, so it has to run before they are cleared; afterwards no cell refers to groups
// or heads.
void SentenceAnalysis::FreeCellReadings() {
    for (SpanCell& cell : cells) {
        cell.FreeDerivations();
        cell.groups = nullptr;
        cell.heads = nullptr;
    }
    cellPool.ReleaseAll(false);
}

// Drops trees, features and cover results but keeps the cells and their readings.
void SentenceAnalysis::ReleaseChartScores() {
    if (cells.empty()) return;
    forest.Reset();
    for (SpanCell& cell : cells) {
        cell.trees = nullptr;
        cell.FreeFeatureStore();
        cell.coverCost = 0;
        cell.coverSplit = 0;
    }
    treePool.ReleaseAll(false);
}

// The two release steps come first because both work through the cells and would find nothing
// after the clear. Readings and dictionaries are left alone here; the destructor clears them.
void SentenceAnalysis::Reset() {
    ReleaseChartScores();
    FreeCellReadings();
    cells.clear();
    ClearWords();
    posSettings.clear();
}

std::uint16_t SentenceAnalysis::AddReading(const FinePOS_EX& finePOS) {
    // Indexes are 16 bits wide, and stopping here makes 0xFFFE the highest one given out. The
    // throw comes before the insertion, so the list is unchanged.
    if (readings.size() >= 0xFFFF) throw HitLimitException();
    readings.push_back(Reading{finePOS, std::nullopt});
    return static_cast<std::uint16_t>(readings.size() - 1);
}

}  // namespace mv
