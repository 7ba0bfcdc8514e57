/*
 * Maps a position in one pane to the sentence and dictionary entry under it, and to the matching
 * word in the other pane. Panes count a line end as one character, while sentence records and
 * their ranges count CR LF as two. FindWordAt therefore converts the position to the engine's
 * form, searches the records there, and converts the starts it found back at the end. Entry ranges
 * are relative to their own sentence.
 */
#include "quick/window/translated_sentence.h"

#include <algorithm>

namespace mv::quick {
namespace {

// The start must lie before the end, so even an empty range at the very end is refused: start 5,
// length 0 fails for a text of 5. The sum is made in size_t so that it does not wrap at 32 bits
// where size_t is wider.
bool RangeInside(const TextRange& range, std::size_t length) {
    return range.start < length && static_cast<std::size_t>(range.start) + range.length <= length;
}

// True for an empty list, so KeepEntriesInside keeps entries without ranges; FindWordAt has to
// skip them itself.
bool AllInside(const std::vector<TextRange>& ranges, std::size_t length) {
    return std::all_of(ranges.begin(), ranges.end(), [length](const TextRange& r) { return RangeInside(r, length); });
}

// Ranges are half open. Subtracting after the first test avoids a wrap that start + length could
// have.
bool Holds(const std::vector<TextRange>& ranges, std::uint32_t at) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [at](const TextRange& r) { return r.start <= at && at - r.start < r.length; });
}

}  // namespace

// An offset exactly at the position moves too: with position 5 and delta 1, offset 5 becomes 6 and
// offset 4 stays. Either offset may be unset.
void TextOffsetAdjuster_Offset::AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool) {
    if (first_ && *first_ >= position) *first_ += delta;
    if (second_ && *second_ >= position) *second_ += delta;
}

// One range outside its sentence removes the whole entry, source and target sides together.
void KeepEntriesInside(std::vector<DictSourceInfo>& entries, std::size_t sourceLength, std::size_t targetLength) {
    std::erase_if(entries, [&](const DictSourceInfo& entry) {
        return !AllInside(entry.SourceRanges(), sourceLength) || !AllInside(entry.TargetRanges(), targetLength);
    });
}

namespace {

// The pane texts hold LF where the engine's form holds CR LF. The three
// helpers below give what converting the whole text with an offset adjuster
// gives, without making the converted text.

// A pane position in the engine's form: an LF at or before it adds its CR.
std::uint32_t ToRecordPosition(std::u16string_view pane, std::uint32_t position) {
    // For "a\nb" the LF at 1 becomes 2 and "b" at 2 becomes 3. A position past the end counts
    // every LF.
    const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(position) + 1, pane.size());
    return position + static_cast<std::uint32_t>(std::count(pane.begin(), pane.begin() + end, u'\n'));
}

// A position of the engine's form in the pane: each CR before it goes.
std::uint32_t ToPanePosition(std::u16string_view pane, std::uint32_t position) {
    std::uint32_t removed = 0;
    std::uint32_t at = 0;  // where the current pane character stands in the engine's form
    // For "a\nb" position 3 gives 2, while 1 and 2, the CR and its LF, both give 1.
    for (std::size_t k = 0; k < pane.size() && at < position; ++k) {
        if (pane[k] == u'\n') {
            ++removed;
            at += 2;
        } else {
            ++at;
        }
    }
    return position - removed;
}

// Characters [start, start + length) of the pane text's engine form.
std::u16string RecordSlice(std::u16string_view pane, std::uint32_t start, std::uint32_t length) {
    std::u16string slice;
    const std::size_t end = static_cast<std::size_t>(start) + length;
    std::size_t at = 0;
    for (std::size_t k = 0; k < pane.size() && at < end; ++k) {
        if (pane[k] == u'\n') {
            if (at >= start) slice.push_back(u'\r');
            ++at;
            // The slice may end between a CR and its LF; without this test the LF would be added
            // beyond the requested length.
            if (at >= end) break;
        }
        if (at >= start) slice.push_back(pane[k]);
        ++at;
    }
    return slice;
}

}  // namespace

// Adds up record lengths to find each sentence's start. With pane text "Hi.\nGo" in records of 5
// and 2 characters, pane position 4 becomes 5, falls at offset 0 of the second record, and its
// word start 5 turns back into 4. When no word is found the result is false, yet the sentence
// fields may have been filled.
bool FindWordAt(const std::vector<TranslatedSentence>& records, std::u16string_view sourcePaneText,
                std::u16string_view translationPaneText, PaneSide pane, std::uint32_t position, WordHit& hit) {
    if (pane == PaneSide::Other) return false;
    const bool fromSource = pane == PaneSide::Source;
    const std::uint32_t i = ToRecordPosition(fromSource ? sourcePaneText : translationPaneText, position);

    bool found = false;
    std::uint32_t f = 0, t = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const TranslatedSentence& record = records[k];
        const std::uint32_t start = fromSource ? f : t;
        const std::uint32_t length =
            static_cast<std::uint32_t>(fromSource ? record.source.size() : record.translation.size());
        // The end is included, so a position on a boundary belongs to both neighbours and the
        // later one overwrites the sentence fields. It also lets a position at the very end still
        // find the last sentence.
        if (start <= i && i <= start + length) {
            hit.sentenceSourceStart = f;
            hit.sentenceTranslationStart = t;
            hit.sentenceIndex = static_cast<int>(k);
            const std::uint32_t h = i - start;
            for (std::size_t e = 0; e < record.entries.size(); ++e) {
                const DictSourceInfo& entry = record.entries[e];
                const auto& near = fromSource ? entry.SourceRanges() : entry.TargetRanges();
                const auto& far = fromSource ? entry.TargetRanges() : entry.SourceRanges();
                // Holds ensures that near is not empty and the second test does the same for far,
                // which the front() calls below rely on.
                if (!Holds(near, h) || far.empty()) continue;
                hit.wordSourceStart = f + entry.SourceRanges().front().start;
                hit.wordTranslationStart = t + entry.TargetRanges().front().start;
                hit.sourceRanges = entry.SourceRanges();
                hit.targetRanges = entry.TargetRanges();
                hit.info = entry.Info();
                hit.entryIndex = static_cast<int>(e);
                // An entry split over several ranges gets zeros for its word details, and its
                // texts cover only the first range on each side.
                const bool single = entry.SourceRanges().size() == 1 && entry.TargetRanges().size() == 1;
                hit.word.sourcePOS = single ? entry.SourcePOS() : 0;
                hit.word.targetPOS = single ? entry.TargetPOS() : 0;
                hit.word.dictWordLen = single ? entry.DictWordLen() : 0;
                hit.word.dictID = single ? entry.DictID() : 0;
                hit.word.enabled = true;
                hit.word.sourceText =
                    RecordSlice(sourcePaneText, hit.wordSourceStart, entry.SourceRanges().front().length);
                hit.word.targetText =
                    RecordSlice(translationPaneText, hit.wordTranslationStart, entry.TargetRanges().front().length);
                found = true;
                break;
            }
        }
        f += static_cast<std::uint32_t>(record.source.size());
        t += static_cast<std::uint32_t>(record.translation.size());
    }

    // Converted only now, because the loop and RecordSlice need positions in the engine's form.
    // The copied range lists stay in that form, relative to the sentence.
    if (found) {
        hit.wordSourceStart = ToPanePosition(sourcePaneText, hit.wordSourceStart);
        hit.wordTranslationStart = ToPanePosition(translationPaneText, hit.wordTranslationStart);
    }
    if (found || hit.sentenceSourceStart != 0) {
        hit.sentenceSourceStart = ToPanePosition(sourcePaneText, hit.sentenceSourceStart);
        hit.sentenceTranslationStart = ToPanePosition(translationPaneText, hit.sentenceTranslationStart);
    }
    return found;
}

}  // namespace mv::quick
