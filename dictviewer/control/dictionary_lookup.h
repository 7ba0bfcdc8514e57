#pragma once
// One look-up of a text in the dictionaries of an engine, through the
// engine's dictionary browsing manager, in passes until one finds something:
// the headwords exactly, then roughly (inflected forms, phrases cut at the
// end); a text in Japanese letters then among the translations, exactly and
// then by their beginning (駐車 finds 駐車する), so that a Japanese word of a
// result leads back to its English headwords. The manager answers on a thread
// of its own; the completion gets the entries on that thread (or on the
// caller's, when the look-up cannot start), exactly once.

#include <functional>
#include <string>
#include <string_view>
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

// A look-up keeps at most this many entries: a single kana would otherwise
// begin thousands of translations.
inline constexpr std::size_t kMaxLookupEntries = 300;

// Whether the text holds kana or kanji.
bool HasJapaneseLetters(std::u16string_view text);

// Starts the look-up of the text with the engine (ITranslationEngine3) and its
// current preferences. An empty text completes at once with no entries.
void StartDictionaryLookup(IDispatch* engine, const std::u16string& text, DictLookupCompletion completion);

}  // namespace mv::dictviewer
