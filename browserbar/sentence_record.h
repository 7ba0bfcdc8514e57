#pragma once
// One translated sentence of the bar: its source text exactly as the engine
// consumed it, the engine's translation unchanged, and the dictionary words
// that link the two. The record's place in the session's list is its row.

#include <string>
#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "platform/com/variant.h"

namespace mv::browserbar {

struct SentenceRecord {
    std::u16string source;
    std::u16string target;
    std::vector<DictSourceInfo> links;
};

// The ten word-entry arrays of IFancyTranslationSink::WriteSentence, in
// their parameter order.
inline constexpr int kWordEntryArrayCount = 10;

// One link per shared entry, in entry order, holding the spans of the words
// that name it; a side's part of speech is that of its last word, or the
// preceding link's when no word of that side names the entry (0 for the
// first). Throws E_INVALIDARG when the arrays of one group differ in length
// or a VARIANT holds no one-dimensional array.
std::vector<DictSourceInfo> DecodeWordLinks(const VARIANT (&arrays)[kWordEntryArrayCount]);

// The reverse: shared entry k from link k, one word per span in link order.
// The outputs are overwritten without being cleared.
void EncodeWordLinks(const std::vector<DictSourceInfo>& links, VARIANT (&arrays)[kWordEntryArrayCount]);

// Whether every span of the link lies inside its text.
bool LinkFits(const DictSourceInfo& link, std::size_t sourceLength, std::size_t targetLength);

}  // namespace mv::browserbar
