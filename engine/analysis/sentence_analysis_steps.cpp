// The steps the translator drives on a sentence's analysis, and the
// analysis services the engine installs.
#include <mutex>

#include "engine/analysis/english_analysis.h"
#include "engine/analysis/sentence_analysis.h"
#include "engine/analysis/token_preparer.h"
#include "engine/analysis/word_lookup.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/translator/translation_services.h"

#include "engine/analysis/chart_parser.h"
#include "engine/analysis/parse_tree_text.h"

namespace mv {

// Turns the sentence's tokens into word records, groups and pseudo-word readings and loads them
// into this analysis. The result is state, which LoadPreparedSentence sets from longSentence, so a
// long sentence returns non-zero.
int SentenceAnalysis::PrepareWords(const std::vector<Token>& sentence, bool keepTokens, bool longSentence,
                                   const PreparationContext& context) {
    if (keepTokens) {
        tokens = sentence;
        textStore = context.store;
    }
    // Kept whatever keepTokens says, because the POS-setting conversions below need the tokens and
    // their texts. The map belongs to the previous sentence and must go, or BuildOffsetMap would
    // keep it.
    sentenceTokens_ = sentence;
    textStoreForOffsets_ = context.store;
    offsetMap_.clear();

    TokenPreparer preparer(context.generator);
    preparer.SetDictionary(mainDictionary_);
    preparer.SetTextStore(context.store);
    preparer.SetSentenceEndTokens(context.markedTokens);
    std::vector<WordRecord> preparedWords;
    std::vector<WordGroup> groups;
    std::vector<PseudoWordReading> preparedReadings;
    preparer.Run(preparedWords, groups, preparedReadings, sentence);
    LoadPreparedSentence(preparedWords, groups, preparedReadings, longSentence);
    return state;
}

// Built on first use and kept until PrepareWords clears it. Entries are running totals: tokens of
// 3 and 2 characters that narrow to 3 and 4 bytes give (0,0), (3,3), (5,7). The zero entry keeps
// back() valid even when no token has text.
void SentenceAnalysis::BuildOffsetMap() {
    if (!offsetMap_.empty()) return;
    // One boundary after each token with text.
    offsetMap_.push_back(OffsetPair{});
    for (Token token : sentenceTokens_) {
        const std::u16string_view text = textStoreForOffsets_ ? textStoreForOffsets_->TextOf(token) : u"";
        if (text.empty()) continue;
        const OffsetPair& last = offsetMap_.back();
        offsetMap_.push_back({last.characters + text.size(), last.bytes + NarrowWordText(text).size(), token});
    }
}

// Finds the first boundary at or after the byte offset. With (0,0), (3,3), (5,7) and two-byte
// characters in the second token, byte 5 passes one character of that token and gives 3 + 1 = 4.
// An offset within a character rounds down to its start, and one past the end gives the sentence's
// length.
std::uint16_t SentenceAnalysis::CharacterOffsetOf(std::size_t bytes) {
    BuildOffsetMap();
    for (std::size_t i = 1; i < offsetMap_.size(); ++i) {
        const OffsetPair& after = offsetMap_[i];
        if (after.bytes < bytes) continue;
        const OffsetPair& before = offsetMap_[i - 1];
        if (after.bytes == bytes) return static_cast<std::uint16_t>(after.characters);
        // Inside a token: count its characters whose bytes come first.
        const std::u16string_view text = textStoreForOffsets_->TextOf(after.token);
        std::size_t characters = 0;
        while (characters < text.size() &&
               before.bytes + NarrowWordText(text.substr(0, characters + 1)).size() <= bytes) {
            ++characters;
        }
        return static_cast<std::uint16_t>(before.characters + characters);
    }
    return static_cast<std::uint16_t>(offsetMap_.back().characters);
}

// The reverse of CharacterOffsetOf: in the same map character 4 gives 3 bytes plus the 2 of the
// token's first character, so 5. An offset past the end gives the total byte length.
std::uint16_t SentenceAnalysis::ByteOffsetOf(std::size_t characters) {
    BuildOffsetMap();
    for (std::size_t i = 1; i < offsetMap_.size(); ++i) {
        const OffsetPair& after = offsetMap_[i];
        if (after.characters < characters) continue;
        const OffsetPair& before = offsetMap_[i - 1];
        if (after.characters == characters) return static_cast<std::uint16_t>(after.bytes);
        // Inside a token: the bytes of its first characters.
        const std::u16string_view text = textStoreForOffsets_->TextOf(after.token);
        return static_cast<std::uint16_t>(before.bytes +
                                          NarrowWordText(text.substr(0, characters - before.characters)).size());
    }
    return static_cast<std::uint16_t>(offsetMap_.back().bytes);
}

// Settings are stored in narrow byte offsets while the translator speaks in characters. The code
// packs the kind in its low byte and the flags above it: 0x0201 is kind 1 with flags 2. The
// outcome of storing is dropped here; AdjustPOSSetting reports it.
void SentenceAnalysis::AddPOSSetting(const POSSettingSpan& span) {
    POSSetting setting;
    setting.kind = static_cast<std::uint8_t>(span.code & 0xFF);
    setting.flags = static_cast<std::uint8_t>(span.code >> 8);
    setting.start = ByteOffsetOf(span.start);
    setting.end = ByteOffsetOf(span.end);
    POSSetting stored;
    AddPOSSetting(setting, stored);
}

POSSettingSpan SentenceAnalysis::SpanOfSetting(const POSSetting& setting) {
    return POSSettingSpan{setting.KindAndFlags(), CharacterOffsetOf(setting.start), CharacterOffsetOf(setting.end)};
}

std::uint16_t SentenceAnalysis::AdjustPOSSetting(const POSSettingSpan& span, POSSettingSpan& out) {
    POSSetting setting;
    setting.kind = static_cast<std::uint8_t>(span.code & 0xFF);
    setting.flags = static_cast<std::uint8_t>(span.code >> 8);
    setting.start = ByteOffsetOf(span.start);
    setting.end = ByteOffsetOf(span.end);
    POSSetting stored;
    const std::uint16_t result = AddPOSSetting(setting, stored);
    // Result 3 means the sentence has no words and nothing was stored, so out is left untouched.
    if (result != 3) out = SpanOfSetting(stored);
    return result;
}

std::vector<POSSettingSpan> SentenceAnalysis::POSSettingSpans() {
    std::vector<POSSettingSpan> spans;
    for (const POSSetting& setting : posSettings) spans.push_back(SpanOfSetting(setting));
    return spans;
}

int SentenceAnalysis::LookUpAllWords(const std::function<void(const std::string&, std::uint16_t)>& failed) {
    // The mv:: is needed: the member of the same name would otherwise hide the free function.
    return mv::LookUpAllWords(*this, failed, 0, mainDictionary_);
}

int SentenceAnalysis::Parse() {
    const int result = ChartParser(*this).Parse();
    TraceParse(*this, EnglishGrammar(), result);
    return result;
}

void SentenceAnalysis::ComputeBaseScores() {}

namespace {

class EnglishAnalysisServices final : public AnalysisServices {
public:
    std::unique_ptr<SentenceAnalysisSteps> NewAnalysis(const TranslationOptions& options,
                                                       const AnalysisSwitches& switches,
                                                       const Dictionary_EX& dictionary) override {
        return std::make_unique<SentenceAnalysis>(options, switches, dictionary);
    }
};

}  // namespace

AnalysisServices& EnglishAnalysis() {
    // Constructed on the first call and alive until the program ends, so the pointer handed to
    // InstallAnalysisServices stays valid.
    static EnglishAnalysisServices services;
    return services;
}

void InstallEnglishAnalysis() { InstallAnalysisServices(&EnglishAnalysis()); }

}  // namespace mv
