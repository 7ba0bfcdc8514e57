#pragma once
// One dictionary word of a sentence as a client sees it: where it stands in
// the source text (perhaps in several chunks, perhaps nowhere), where its
// rendering stands in the translation, and its entry information. Copies
// share the entry record until one of them changes a field.
//
// The flattened form lists the entries (DictID, DictWordLen) in order and one
// WordEntry per range, each naming the entry it belongs to; it is the form
// of the client's word-entry arrays.

#include <cstdint>
#include <vector>

#include "engine/base/copy_on_write_handle.h"
#include "engine/pipeline/client/text_offset_adjuster.h"
#include "engine/pipeline/shared_word_entry_info.h"

namespace mv {

class DictSourceInfo {
public:
    DictSourceInfo(const std::vector<TextRange>& sourceRanges, const std::vector<TextRange>& targetRanges,
                   const SharedWordEntryInfo& info);

    std::uint32_t DictID() const { return entry_->dictID; }
    std::uint32_t DictWordLen() const { return entry_->dictWordLen; }
    std::uint32_t SourcePOS() const { return entry_->sourcePOS; }
    std::uint32_t TargetPOS() const { return entry_->targetPOS; }
    const SharedWordEntryInfo& Info() const { return *entry_.Get(); }

    void SetDictID(std::uint32_t value) { Writable().dictID = value; }
    void SetDictWordLen(std::uint32_t value) { Writable().dictWordLen = value; }
    void SetSourcePOS(std::uint32_t value) { Writable().sourcePOS = value; }
    void SetTargetPOS(std::uint32_t value) { Writable().targetPOS = value; }

    // The owner reads and replaces the ranges directly.
    std::vector<TextRange>& SourceRanges() { return sourceRanges_; }
    const std::vector<TextRange>& SourceRanges() const { return sourceRanges_; }
    std::vector<TextRange>& TargetRanges() { return targetRanges_; }
    const std::vector<TextRange>& TargetRanges() const { return targetRanges_; }

    // How many correspondences share the entry record (for tests of sharing).
    std::int32_t EntryUseCount() const { return entry_.UseCount(); }

private:
    SharedWordEntryInfo& Writable();

    std::vector<TextRange> sourceRanges_;
    std::vector<TextRange> targetRanges_;
    CopyOnWriteArrayHandle<SharedWordEntryInfo> entry_;
};

struct SharedWordEntry {
    std::uint32_t dictID = 0;
    std::uint32_t dictWordLen = 0;

    bool operator==(const SharedWordEntry&) const = default;
};

struct WordEntry {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t partOfSpeech = 0;
    std::uint32_t whichSharedWordEntry = 0;

    bool operator==(const WordEntry&) const = default;
};

void FlattenDictSourceInfo(const std::vector<DictSourceInfo>& infos, std::vector<SharedWordEntry>& entries,
                           std::vector<WordEntry>& sourceWords, std::vector<WordEntry>& targetWords);

// One correspondence per entry, in entry order, with the ranges of the words
// that name it; a side's part of speech is that of its last word. Words
// naming no existing entry are dropped.
std::vector<DictSourceInfo> BuildDictSourceInfos(const std::vector<SharedWordEntry>& entries,
                                                 const std::vector<WordEntry>& sourceWords,
                                                 const std::vector<WordEntry>& targetWords);

// Adjusts the source ranges (or the target ranges) of every correspondence
// of a list it does not own.
class TextOffsetAdjuster_DictSourceInfo : public TextOffsetAdjuster {
public:
    TextOffsetAdjuster_DictSourceInfo(std::vector<DictSourceInfo>& infos, bool adjustSource)
        : infos_(infos), adjustSource_(adjustSource) {}

    void AdjustOffsets(std::uint32_t position, std::uint32_t delta, bool extend) override;

private:
    std::vector<DictSourceInfo>& infos_;
    bool adjustSource_;
};

}  // namespace mv
