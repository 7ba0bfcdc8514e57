#pragma once
// What the window keeps of each translated sentence, in the engine's
// coordinates (CR LF source text, the output text as the engine wrote it),
// and the search for the word entry at a pane position. Panes hold LF text;
// positions cross between the two forms only through the line-end
// conversions and their offset adjusters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clientbase/engine/alternate_words_client.h"
#include "engine/pipeline/client/dict_source_info.h"

namespace mv::quick {

struct TranslatedSentence {
    std::u16string source;       // this sentence's share of the CR LF source
    std::u16string translation;  // exactly as the engine gave it
    std::vector<DictSourceInfo> entries;
};

// Follows one or two offsets while a text is converted: an offset at or
// behind the change moves by the change.
class TextOffsetAdjuster_Offset : public TextOffsetAdjuster {
public:
    explicit TextOffsetAdjuster_Offset(std::uint32_t* first, std::uint32_t* second = nullptr)
        : first_(first), second_(second) {}
    void AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) override;

private:
    std::uint32_t* first_;
    std::uint32_t* second_;
};

// The word entry found at a position, with the positions of the word and of
// its sentence in both panes.
struct WordHit {
    std::vector<TextRange> sourceRanges;
    std::vector<TextRange> targetRanges;
    SharedWordEntryInfo info;
    // The texts of the first spans; the entry's record values only when it
    // has exactly one span on each side, else 0. Enabled once found.
    client::AlternateWord word;
    std::uint32_t wordSourceStart = 0;
    std::uint32_t wordTranslationStart = 0;
    std::uint32_t sentenceSourceStart = 0;
    std::uint32_t sentenceTranslationStart = 0;
    int entryIndex = -1;
    int sentenceIndex = -1;
};

enum class PaneSide { Source, Translation, Other };

// Looks for the entry at position (pane coordinates) of the given pane over
// the records; the texts are the two panes' LF texts. True when a word entry
// was found. A position on the boundary of two sentences belongs to the later.
bool FindWordAt(const std::vector<TranslatedSentence>& records, std::u16string_view sourcePaneText,
                std::u16string_view translationPaneText, PaneSide pane, std::uint32_t position, WordHit& hit);

// Keeps only the entries whose every source range lies inside a segment of
// sourceLength characters and whose every target range inside an output of
// targetLength characters.
void KeepEntriesInside(std::vector<DictSourceInfo>& entries, std::size_t sourceLength, std::size_t targetLength);

}  // namespace mv::quick
