#pragma once
// The alternates of one translated word as the engine hands them to a
// client: BuildAlternateWords makes the generation's alternate-word set and
// turns what it reports into records, and AlternateWordsInfoObject keeps the
// set and its records for the client's later calls (the chosen alternate in
// the replaced word's form, learning, enabling, a whole sentence rewritten
// with the choice).

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/generation/alternates/alternate_word_set.h"
#include "engine/server/alternate_word_records.h"
#include "engine/server/engine_server_module.h"
#include "interfaces/engine.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"

namespace mv {

class DecorePrefsAccess;

struct AlternateWordSetDeleter {
    void operator()(AlternateWordSet* set) const { DeleteAlternateWordSet(set); }
};
using AlternateWordSetPtr = std::unique_ptr<AlternateWordSet, AlternateWordSetDeleter>;

// The word description a request makes of a client's numbers: only the
// target POS and the dictionary word length (their low 16 bits) and the
// source POS are taken.
AltWordInfo AlternateWordRequest(std::uint32_t srcPOS, std::uint32_t trgPOS, std::uint32_t dictWordLen);

// The source POS a client sees for an alternate: the five components of
// its English form packed into one number.
std::uint32_t PackSourcePOS(const SourceWordForm& form);

// Builds the set for the word and collects its alternates in their order.
// With fillSourceText an alternate reported without a source text gets the
// requested word. Builds are serialised process-wide. Throws what the
// preferences and the dictionaries throw.
AlternateWordSetPtr BuildAlternateWords(IDispatch* preferences, IUnknown* errorInterface,
                                        std::u16string_view sourceWord, std::u16string_view targetWord,
                                        const AltWordInfo& request, bool fillSourceText,
                                        std::vector<AlternateWord>& alternates);

// The client's number of a dictionary of the preferences (its position in
// their dictionary list), 99999 when the list does not name it.
std::uint32_t ClientDictionaryNumber(const DecorePrefsAccess& preferences, std::uint32_t engineNumber);

// The alternate to inflect for a choice: among the alternates whose stored
// translation equals the chosen one's, the last whose POS name ends lower.
std::size_t PickChosenAlternate(const std::vector<AlternateWord>& alternates, std::size_t chosen);
// Compares what follows the letters of two POS names; equal when either is
// letters only.
int ComparePOSNameSuffixes(const char* first, const char* second);

// The chosen alternate inflected like the target word, with the word
// description of the result (dictionary number already the client's).
struct ChosenAlternateText {
    std::u16string text;
    AltWordInfo info;
    std::uint32_t clientDictID = 0;
};
ChosenAlternateText InflectChosenAlternate(IDispatch* preferences, const AlternateWordSet& set,
                                           const std::vector<AlternateWord>& alternates, std::size_t chosen,
                                           std::u16string_view targetWord, const AltWordInfo& request);

// How many learning steps a choice gets from the preferences: none unless
// "AutomaticallyAdjustLearningValuesBasedOnUserActions" is set, then 1, 2
// or 3 for "LearningStrength" Weak, Normal (or anything else) and Strong.
int LearningStepsOfPreferences(IDispatch* preferences);
void LearnChosenAlternate(IDispatch* preferences, const AlternateWordSet& set, const AlternateWord& alternate);

class AlternateWordsInfoObject final
    : public ComObject<atl::DispatchImpl<IAlternateWordsInfo2>, atl::DispatchImpl<IAlternateWordsInfo>> {
public:
    // Builds the alternates; throws what building throws.
    AlternateWordsInfoObject(IDispatch* preferences, std::u16string_view sourceWord, std::uint32_t srcPOS,
                             std::u16string_view targetWord, std::uint32_t trgPOS, std::uint32_t dictWordLen);

    HRESULT QueryInterface(REFIID riid, void** out) override;
    IDispatch* AsDispatch() { return static_cast<atl::DispatchImpl<IAlternateWordsInfo2>*>(this); }

    const std::vector<AlternateWord>& Alternates() const { return alternates_; }

    // Both interfaces
    HRESULT get_count(UINT* count) override;
    HRESULT GetSrcText(INT idx, BSTR* text) override;
    HRESULT GetTrgText(INT idx, BSTR* text) override;
    HRESULT GetSrcPOS(INT idx, UINT* pos) override;
    HRESULT GetTrgPOS(INT idx, UINT* pos) override;
    HRESULT GetDictID(INT idx, UINT* dictID) override;
    HRESULT GetDictWordLen(INT idx, UINT* dictWordLen) override;
    HRESULT GetEnabled(INT idx, LONG* enabled) override;
    HRESULT SimpleGenerateChosenInflection(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                                           INT idx, BSTR* resultTrgText, UINT* resultSrcPOS, UINT* resultTrgPOS,
                                           UINT* resultDictWordLen, UINT* resultDictID) override;
    // IAlternateWordsInfo's name of the same method.
    HRESULT GenerateChosenInflection(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen, INT idx,
                                     BSTR* resultTrgText, UINT* resultSrcPOS, UINT* resultTrgPOS,
                                     UINT* resultDictWordLen, UINT* resultDictID) override;
    HRESULT FancyGenerateChosenInflection(BSTR srcSentence, INT srcWordStart, INT srcWordEnd,
                                          VARIANT* sharedWordEntryArray_DictID,
                                          VARIANT* sharedWordEntryArray_DictWordLen, VARIANT* srcWordsArray_Start,
                                          VARIANT* srcWordsArray_Length, VARIANT* srcWordsArray_PartOfSpeech,
                                          VARIANT* srcWordsArray_WhichSharedWordEntry, INT idx,
                                          BSTR* translationSentence, VARIANT* trgWordsArray_Start,
                                          VARIANT* trgWordsArray_Length, VARIANT* trgWordsArray_PartOfSpeech,
                                          VARIANT* trgWordsArray_WhichSharedWordEntry) override;
    HRESULT CheckWordMatches(BSTR srcWord, UINT srcPOS, BSTR trgWord, UINT trgPOS, UINT dictWordLen,
                             LONG matchAnyTranslation, LONG matchCaseExactly, LONG* result) override;
    HRESULT LearnChoice(INT idx) override;
    HRESULT EnableAlternate(INT idx, LONG enabled) override;

private:
    ~AlternateWordsInfoObject() override = default;

    // The alternate at a client's index, none when out of range.
    const AlternateWord* At(INT idx) const;

    // Declared first: the server's lock goes last.
    EngineServerLock serverLock_;
    ComPtr<IDispatch> preferences_;
    std::vector<AlternateWord> alternates_;
    AlternateWordSetPtr set_;
};

}  // namespace mv
