#pragma once
// The alternates of one translated word, whichever of the engine's three
// generations of the call it serves: listing them, choosing one (optionally
// teaching the engine), and rewriting the translated sentence and its word
// correspondences after the choice. Failures are thrown as HRESULTs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/pipeline/client/dict_source_info.h"
#include "interfaces/engine.h"
#include "platform/com/com_ptr.h"

namespace mv::client {

// One alternate, or one word of a sentence.
struct AlternateWord {
    std::u16string sourceText;
    std::u16string targetText;
    std::uint32_t sourcePOS = 0;
    std::uint32_t targetPOS = 0;
    std::uint32_t dictWordLen = 0;
    std::uint32_t dictID = 0;
    bool enabled = false;

    bool operator==(const AlternateWord&) const = default;
};

// The oldest engines' answer: six arrays, asked for on first use.
struct LegacyAlternateWords {
    bool decoded = false;
    ComPtr<IAlternateWord> engine;
    AlternateWord word;
    std::vector<AlternateWord> items;
};

class AlternateWordsHandle {
public:
    explicit AlternateWordsHandle(ComPtr<IDispatch> answer);
    explicit AlternateWordsHandle(LegacyAlternateWords legacy);

    std::uint32_t Count();
    // E_INVALIDARG for an index outside a legacy list.
    AlternateWord ItemAt(std::uint32_t index);
    std::vector<AlternateWord> AllItems();
    // The word as it reads with the chosen alternate (enabled).
    AlternateWord ChooseAlternate(const AlternateWord& word, int index, bool learn);
    // Rewrites the translation and the correspondences in place; they are
    // left as they were when the engine fails before the rewrite.
    void ReplaceInTranslation(const std::u16string& sourceSentence, std::uint32_t wordStart, std::uint32_t wordEnd,
                              std::vector<DictSourceInfo>& correspondences, std::u16string& translation, int index,
                              bool learn);

private:
    void Decode();

    ComPtr<IDispatch> answer_;
    ComPtr<IAlternateWordsInfo> info_;
    ComPtr<IAlternateWordsInfo2> info2_;
    std::optional<LegacyAlternateWords> legacy_;
};

class EngineAlternateWords {
public:
    explicit EngineAlternateWords(IUnknown* engine);

    // Asks for the alternates of the word (its source text is looked for in
    // the sentence) through the newest interface the engine serves;
    // E_NOINTERFACE when it serves none.
    AlternateWordsHandle GenerateForWord(const std::u16string& sentence, const AlternateWord& word);
    // The alternates of the word at [start, end) of the sentence (the
    // older interfaces take the word's source text instead).
    AlternateWordsHandle GenerateForSpan(const std::u16string& sentence, const AlternateWord& word,
                                         std::uint32_t start, std::uint32_t end);

private:
    ComPtr<IAlternateWord> oldest_;
    ComPtr<IAlternateWord2> second_;
    ComPtr<IAlternateWord3> newest_;
};

}  // namespace mv::client
