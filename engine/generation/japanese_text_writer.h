#pragma once
// Writes the generation tree, in tree order, as one Japanese sentence:
// romanised text becomes kana on the way, "sono" for "the" is dropped when
// articles are hidden, capitalised names and proper nouns appear in
// Japanese, in English or both, and every node learns the byte range it
// produced. From those ranges come the word records that pair each
// dictionary word's English span with its Japanese span.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/generation/generation_node.h"
#include "engine/generation/parse_forest_view.h"
#include "engine/generation/text/romaji_converter.h"

namespace mv {

// One dictionary word of the sentence.
struct WordAlignment {
    std::uint16_t targetStart = 0;
    std::uint16_t targetLength = 0;
    std::uint16_t sourceStart = 0;
    std::uint16_t sourceLength = 0;
    std::uint16_t dictionaryNumber = 0;
    std::uint16_t targetPOS = 0;
    std::uint16_t dictWordLength = 0;
    std::uint32_t sourcePOS = 0;
    std::uint16_t wordFlags = 0;
};

// Word flags.
inline constexpr std::uint16_t kWordRememberedPriority5 = 1;
inline constexpr std::uint16_t kWordRememberedNotOwn = 2;
inline constexpr std::uint16_t kWordForestMarked = 4;

inline constexpr int kRawCapitalSequenceCategory = 37;  // "RAWCAPSEQ"

class JapaneseTextWriter {
public:
    JapaneseTextWriter(const AnalysisView& analysis, int properNouns, bool showArticles);

    void WriteNodes(GenerationNode* chain, bool mode, bool suppressed);
    void WriteEnglishWords(GenerationNode* node, bool parenthesised);
    // The node's Japanese equals the English of its span, ignoring white
    // space and the width of letters and digits.
    bool SameAsSource(const GenerationNode* node) const;

    std::uint16_t Length() const { return static_cast<std::uint16_t>(converter_.ByteCount()); }
    const std::string& Text() const { return converter_.Output(); }
    void TrimTrailingBlanks() { converter_.TrimTrailingBlanks(); }

private:
    std::string_view SkipLeadingSpaces(std::string_view text) const;
    bool OutputEndsWithBlank() const;
    std::string SpanWords(const GenerationNode* node, std::string_view separator) const;

    const AnalysisView& analysis_;
    RomajiConverter converter_;
    bool showArticles_;
    bool namesNotJapanese_;
    bool namesNotEnglish_;
};

// Writes the tree (root chain with mode on, nothing suppressed), sets the
// root's targetEnd and returns the text (code page 932).
std::string GenerateText(GenerationNode* root, const AnalysisView& analysis, int properNouns, bool showArticles);

std::vector<WordAlignment> CollectWordRecords(const GenerationNode* root, const AnalysisView& analysis,
                                              int widthMode = 0);

// The number of romaji characters the paraphrase's translation has in the
// output; surfaceWord stands in for a surface-form translation.
std::uint16_t RomajiLengthOfTranslation(const Paraphrase_EX& paraphrase, std::string_view surfaceWord,
                                        int widthMode);

bool IsCapSeqEntry(const GenerationNode* node);
bool SpanHasOtherEntry(const GenerationNode* node);
bool SpanHasCapSeqBelow(const GenerationNode* chain, std::uint16_t spanLength, std::uint16_t lastWord);
bool IsAlphanumericText(std::string_view text);
// Dictionaries 30001 to 32767: the temporary ones of the analysis.
bool IsSpecialDictionary(std::uint16_t number);

}  // namespace mv
