/*
 * Converts correspondences to and from flat arrays, and keeps their entry records shared between
 * copies until a setter goes through Writable. Flattening stamps each range with the position of
 * its correspondence; building uses that number as an index to regroup the ranges, so their order
 * survives a round trip. The flat form stores the part of speech in the words, so a side without
 * ranges comes back with 0. Offset adjustment edits the ranges in place and leaves the entry
 * records alone.
 */
#include "engine/pipeline/client/dict_source_info.h"

namespace mv {
namespace {

// Handed to the handle as its way of copying the record when sharing has to end.
SharedWordEntryInfo* CloneEntry(SharedWordEntryInfo* entry) { return new SharedWordEntryInfo(*entry); }

}  // namespace

// Copies everything it is given, so the arguments need not outlive the object, and starts with an
// entry record of its own.
DictSourceInfo::DictSourceInfo(const std::vector<TextRange>& sourceRanges, const std::vector<TextRange>& targetRanges,
                               const SharedWordEntryInfo& info)
    : sourceRanges_(sourceRanges), targetRanges_(targetRanges), entry_(new SharedWordEntryInfo(info), CloneEntry) {
    sourceRanges_.shrink_to_fit();
    targetRanges_.shrink_to_fit();
}

// MakeUnique has to come before Get: a reference to the still shared record would carry the change
// into every copy.
SharedWordEntryInfo& DictSourceInfo::Writable() {
    entry_.MakeUnique();
    return *entry_.Get();
}

void FlattenDictSourceInfo(const std::vector<DictSourceInfo>& infos, std::vector<SharedWordEntry>& entries,
                           std::vector<WordEntry>& sourceWords, std::vector<WordEntry>& targetWords) {
    // The results replace whatever the output lists held before.
    entries.clear();
    sourceWords.clear();
    targetWords.clear();
    std::uint32_t which = 0;
    for (const DictSourceInfo& info : infos) {
        entries.push_back({info.DictID(), info.DictWordLen()});
        for (const TextRange& range : info.SourceRanges())
            sourceWords.push_back({range.start, range.length, info.SourcePOS(), which});
        for (const TextRange& range : info.TargetRanges())
            targetWords.push_back({range.start, range.length, info.TargetPOS(), which});
        // Counts correspondences without ranges too, so that it stays equal to the entry's index
        // in entries.
        ++which;
    }
}

std::vector<DictSourceInfo> BuildDictSourceInfos(const std::vector<SharedWordEntry>& entries,
                                                 const std::vector<WordEntry>& sourceWords,
                                                 const std::vector<WordEntry>& targetWords) {
    // Group the words by entry in one pass; words beyond the entries are dropped.
    struct Side {
        std::vector<TextRange> ranges;
        // Stays 0 for a side that no word names.
        std::uint32_t partOfSpeech = 0;
    };
    std::vector<Side> sources(entries.size());
    std::vector<Side> targets(entries.size());
    auto group = [](const std::vector<WordEntry>& words, std::vector<Side>& sides) {
        for (const WordEntry& word : words) {
            // With two entries only 0 and 1 are valid; a word naming 2 would index past the end of
            // sides.
            if (word.whichSharedWordEntry >= sides.size()) continue;
            Side& side = sides[word.whichSharedWordEntry];
            side.ranges.push_back({word.start, word.length});
            side.partOfSpeech = word.partOfSpeech;
        }
    };
    group(sourceWords, sources);
    group(targetWords, targets);

    std::vector<DictSourceInfo> infos;
    infos.reserve(entries.size());
    // Both side lists were sized from entries, so k is valid in all three.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        infos.emplace_back(sources[k].ranges, targets[k].ranges,
                           SharedWordEntryInfo{entries[k].dictID, entries[k].dictWordLen, sources[k].partOfSpeech,
                                               targets[k].partOfSpeech});
    }
    return infos;
}

void TextOffsetAdjuster_DictSourceInfo::AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) {
    for (DictSourceInfo& info : infos_) {
        // Both branches yield references to the stored lists, so the adjustment changes the
        // correspondences themselves and not copies.
        for (TextRange& range : adjustSource_ ? info.SourceRanges() : info.TargetRanges())
            AdjustTextRange(range, position, delta, extend);
    }
}

}  // namespace mv
