/*
 * Translates the records of one analysed sentence into the plain facts and switches that
 * generation asks for. Forest queries turn a reference back into its tree record and copy fields
 * out of it. Chart queries go through CellOf, which answers null for a span without a cell, so
 * each of them has a neutral answer ready. The view keeps no results itself: a remembered reading
 * is written into the analysis's own cell and read back from there.
 */
#include "engine/generation/sentence_analysis_view.h"

#include <cstring>

#include "engine/analysis/feature_set.h"
#include "engine/analysis/pos_setting.h"
#include "engine/base/escaped_cp932_text.h"
#include "engine/base/string_conversions.h"

namespace mv {

namespace {
// Bit of a user setting's flag byte: keep the span's English.
constexpr std::uint8_t kKeepSourceSetting = 0x80;
}  // namespace

// The record's 16 flag bits are split into two bytes, the low one in flags and the high one in
// flags2: 0x0180 gives flags 0x80 and flags2 0x01.
ForestNodeFacts SentenceAnalysisView::NodeFacts(ForestNodeRef ref) const {
    const ParseTreeNode* node = Node(ref);
    ForestNodeFacts facts;
    facts.category = node->record.category;
    facts.featureOffset = node->record.features;
    facts.flags = static_cast<std::uint8_t>(node->record.flags & 0xFF);
    facts.flags2 = static_cast<std::uint8_t>(node->record.flags >> 8);
    facts.spanLength = node->record.spanLength;
    facts.lastWord = node->record.spanEnd;
    facts.record = node->id;
    return facts;
}

// A missing child stays null through Ref, so callers can test first and second directly.
DerivationFacts SentenceAnalysisView::DerivationFactsOf(DerivationRef ref) const {
    const NodeAlternative* alternative = Alternative(ref);
    DerivationFacts facts;
    facts.first = Ref(alternative->first);
    facts.second = Ref(alternative->second);
    facts.rule = alternative->rule;
    facts.score = alternative->score;
    facts.record = alternative->id;
    return facts;
}

// Maps two bits of the analysis onto the view's own flag values; the analysis's other bits are not
// passed on.
std::uint16_t SentenceAnalysisView::AnalysisFlags() const {
    std::uint16_t flags = 0;
    if (analysis_.analysisFlags & SentenceAnalysis::kPreferMarkedReadings) flags |= kAnalysisUnscored;
    if (analysis_.analysisFlags & SentenceAnalysis::kWordByWordBuilt) flags |= kAnalysisFlatReading;
    return flags;
}

// An index past the last word throws std::out_of_range, as at() checks it.
WordFacts SentenceAnalysisView::Word(std::size_t index) const {
    const WordRecord& word = analysis_.words.at(index);
    return WordFacts{word.text, word.start, word.end};
}

// A reading needs both parts; a node with only a part of speech or only a paraphrase counts as
// having none.
std::optional<std::pair<FinePOS_EX, Paraphrase_EX>> SentenceAnalysisView::Reading(ForestNodeRef ref) const {
    const ScoringRecord& record = Node(ref)->record;
    if (!record.finePOS || !record.paraphrase) return std::nullopt;
    return std::make_pair(*record.finePOS, *record.paraphrase);
}

// spanLength is the number of words less one, so the span starts at lastWord - spanLength. A
// length of 2 ending at word 1 would start before the sentence and is turned away before CellIndex
// is computed. The later size check covers a chart with fewer cells than the words call for.
const SpanCell* SentenceAnalysisView::CellOf(std::uint16_t spanLength, std::uint16_t lastWord) const {
    if (spanLength > lastWord || lastWord >= analysis_.words.size() || !analysis_.HasChart()) return nullptr;
    const std::size_t index = CellIndex(spanLength, lastWord);
    return index < analysis_.cells.size() ? &analysis_.cells[index] : nullptr;
}

std::uint8_t SentenceAnalysisView::CellKind(std::uint16_t spanLength, std::uint16_t lastWord) const {
    const SpanCell* cell = CellOf(spanLength, lastWord);
    return cell ? static_cast<std::uint8_t>(cell->setPOSType & 0xFF) : 0;
}

// The setting's flag byte is the high byte of setPOSType, so the bit tested is 0x8000 of the whole
// value; CellKind reads the low byte.
bool SentenceAnalysisView::CellKeepsSource(std::uint16_t spanLength, std::uint16_t lastWord) const {
    const SpanCell* cell = CellOf(spanLength, lastWord);
    return cell && ((cell->setPOSType >> 8) & kKeepSourceSetting) != 0;
}

// Offset 0 stands for no features, and an offset at or past featureUsed lies outside the filled
// part of the store; both give an empty string before the store is touched.
std::string SentenceAnalysisView::DecodeFeatureGroup(std::uint16_t spanLength, std::uint16_t lastWord,
                                                     std::uint16_t offset, int group) const {
    const SpanCell* cell = CellOf(spanLength, lastWord);
    if (!cell || !cell->featureStore || offset == 0 || offset >= cell->featureUsed) return {};
    return FeatureString::RenderSegment(FeatureString::At(cell->featureStore, offset), group);
}

std::optional<FinePOS_EX> SentenceAnalysisView::RememberedFinePOS(std::uint16_t spanLength,
                                                                   std::uint16_t lastWord) const {
    const SpanCell* cell = CellOf(spanLength, lastWord);
    return cell ? cell->restrictedReading : std::nullopt;
}

void SentenceAnalysisView::RememberFinePOS(std::uint16_t spanLength, std::uint16_t lastWord,
                                           const FinePOS_EX& finePOS) {
    // CellOf hands out a const cell, so the index is computed again for the write. Without a cell
    // the reading is dropped silently.
    if (CellOf(spanLength, lastWord)) analysis_.cells[CellIndex(spanLength, lastWord)].restrictedReading = finePOS;
}

// Answers 0 when the candidate should take the remembered reading's place and 1 when the
// remembered one stays; a tie keeps it.
int SentenceAnalysisView::CompareRememberedChoice(const FinePOS_EX& remembered, const FinePOS_EX& candidate) const {
    // Replace only a reading of a lower admitted priority class.
    const auto admitted = [&](const FinePOS_EX& finePOS) {
        // A priority counts only while its stage flag is on. With both flags on, a candidate of
        // priority 5 ranks 2 against 1 for a remembered priority 2, and the answer is 0; with
        // stageFlags[1] off the candidate ranks 0 and the answer is 1.
        const int priority = finePOS.Priority();
        if (priority == 5 && analysis_.stageFlags[1]) return 2;
        if (priority == 2 && analysis_.stageFlags[0]) return 1;
        return 0;
    };
    return admitted(candidate) > admitted(remembered) ? 0 : 1;
}

bool SentenceAnalysisView::CellKindAdmits(std::uint8_t kind, int category) const {
    return POSSettingKindAllowsPOS(kind, category);
}

// An inverted range or one past the last word gives bare braces. Otherwise the original text
// between the two words' tokens is preferred, and the word texts joined by single blanks are the
// fallback.
std::string SentenceAnalysisView::BracedSourceText(std::uint16_t firstWord, std::uint16_t lastWord) const {
    if (lastWord >= analysis_.words.size() || firstWord > lastWord) return "{}";
    if (analysis_.textStore && !analysis_.tokens.empty()) {
        const std::u16string text =
            analysis_.BracedSourceText(analysis_.words[firstWord].token, analysis_.words[lastWord].token);
        // Pseudo-words have no token of their own: their words' texts stand in.
        // The source text goes into the translation: characters code page 932
        // lacks travel escaped, as in the words themselves.
        if (text.size() > 2) return EscapedCp932FromWide(text);
    }
    std::string text = "{";
    for (std::uint16_t w = firstWord; w <= lastWord; ++w) {
        if (w > firstWord) text += " ";
        text += analysis_.words[w].text;
    }
    return text + "}";
}

GenerationSwitches SentenceAnalysisView::Switches() const {
    GenerationSwitches switches;
    switches.properNouns = analysis_.levelCode;
    switches.showArticles = analysis_.optionAfterSelection != 0;
    switches.honourPriority2 = analysis_.stageFlags[0] != 0;
    switches.honourPriority5 = analysis_.stageFlags[1] != 0;
    switches.politeness = analysis_.formality;
    switches.mode = analysis_.Mode();
    // The options are copied as raw bytes, so both blocks must have the same size; a change to
    // only one of them stops the build here.
    static_assert(sizeof(switches.options) == sizeof(analysis_.optionBlock));
    std::memcpy(switches.options.data(), analysis_.optionBlock.data(), sizeof(switches.options));
    switches.showGLOMs = analysis_.optionAfterLevel != 0;
    switches.widthMode = analysis_.threeWayCode;
    return switches;
}

}  // namespace mv
