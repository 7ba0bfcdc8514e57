#pragma once
// One look-up of a text in the dictionaries of an engine, through the
// engine's dictionary browsing manager: exact matches first, and when they
// give nothing, rough matches (inflected forms, phrases cut at the end). The
// manager answers on a thread of its own; the completion gets the entries on
// that thread (or on the caller's, when the look-up cannot start), exactly
// once.

#include <functional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace mv::dictviewer {

struct DictEntry {
    std::u16string headWord;
    std::u16string partOfSpeech;
    std::u16string translation;
    std::u16string dictionaryName;
    bool operator==(const DictEntry&) const = default;
};

struct DictLookupOutcome {
    HRESULT result = S_OK;  // a failure: no browsing manager, or the manager refused
    std::vector<DictEntry> entries;
};

using DictLookupCompletion = std::function<void(DictLookupOutcome)>;

// Starts the look-up of the text with the engine (ITranslationEngine3) and its
// current preferences. An empty text completes at once with no entries.
void StartDictionaryLookup(IDispatch* engine, const std::u16string& text, DictLookupCompletion completion);

}  // namespace mv::dictviewer
