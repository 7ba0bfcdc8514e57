#pragma once
// The alternative translations of one clicked word of the bar's table, over
// the shared alternate-words client: listing them for the word menu, and
// applying one to the word's record. The engine is asked about the clicked
// occurrence (the link's first source span), not where the word's text first
// stands in the sentence.

#include <string>
#include <vector>

#include "browserbar/sentence_record.h"
#include "platform/com/com_ptr.h"

namespace mv::browserbar {

// Commands 32774 to 32870 name the alternatives: no more are listed.
inline constexpr std::size_t kMaxAlternatives = 97;

struct WordAlternatives {
    // The clicked word's source text (the word menu's title).
    std::u16string word;
    // The distinct display texts in the engine's order, and for each the
    // engine's index of the alternative it came from.
    std::vector<std::u16string> texts;
    std::vector<long> indexes;
};

// The alternatives of link `link` of the record. Failures end the list
// where they happen: it holds what was collected (perhaps nothing).
WordAlternatives FetchAlternatives(IUnknown* engine, const SentenceRecord& record, std::size_t link);

// Applies the engine's alternative `index` to link `link`: the record's
// target text and links are rewritten and the engine learns the choice.
// False, with the record unchanged, when the engine fails.
bool ApplyAlternative(IUnknown* engine, SentenceRecord& record, std::size_t link, long index);

}  // namespace mv::browserbar
