// XlateHelper: alternate translations of one word of a translated sentence,
// through the framework's EngineAlternateWords. These members set no error
// info.

#include <optional>

#include "clientbase/engine/alternate_words_client.h"
#include "engine/pipeline/client/word_entry_arrays.h"
#include "helper/xlate_helper.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"

namespace mv::helper {

namespace {

using client::AlternateWord;
using client::AlternateWordsHandle;
using client::EngineAlternateWords;

// The word the user pointed at; its source text is cut from the sentence
// (empty when the span lies outside it).
AlternateWord WordRecord(BSTR sentence, BSTR targetWord, LONG start, LONG length, LONG sourcePOS, LONG targetPOS,
                         LONG dictID, LONG dictWordLen) {
    // The text is measured in char16_t units. In "The cat sat" (11 units), start 4 and length 3
    // give "cat", and start 8 with length 10 gives "sat", because substr stops at the end of the
    // text. Start 11, a negative start or a length of 0 leaves sourceText empty. Testing start
    // first matters: substr throws when the start lies past the end.
    const std::u16string_view text = BstrView(sentence);
    AlternateWord word;
    if (start >= 0 && length > 0 && static_cast<std::size_t>(start) < text.size())
        word.sourceText = std::u16string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
    word.targetText = std::u16string(BstrView(targetWord));
    word.sourcePOS = static_cast<std::uint32_t>(sourcePOS);
    word.targetPOS = static_cast<std::uint32_t>(targetPOS);
    word.dictWordLen = static_cast<std::uint32_t>(dictWordLen);
    word.dictID = static_cast<std::uint32_t>(dictID);
    word.enabled = true;
    return word;
}

// Hands the indexes out as a one-dimensional, zero-based array of VT_UI4; an empty vector becomes
// an array with no elements. The VARIANT is written only in the last two lines, after everything
// that can fail, so a throw leaves it as the caller set it up. From then on the array belongs to
// the VARIANT, and clearing that frees it.
void PutIndexes(const std::vector<std::uint32_t>& indexes, VARIANT* out) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(indexes.size()));
    if (!array) throw E_OUTOFMEMORY;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        // Nothing else refers to the array yet, so it has to be destroyed here or it would leak.
        SafeArrayDestroy(array);
        throw E_OUTOFMEMORY;
    }
    std::copy(indexes.begin(), indexes.end(), static_cast<std::uint32_t*>(data));
    SafeArrayUnaccessData(array);
    V_VT(out) = VT_ARRAY | VT_UI4;
    V_ARRAY(out) = array;
}

}  // namespace

// Lists the distinct alternates of one word as two parallel arrays: element k of varAltWords is
// the text of the alternate numbered by element k of varAltIndexes. An engine that fails to
// produce alternates is not an error for the client, which then gets two empty arrays and S_OK.
// Without a held engine the result is S_FALSE and the VARIANTs are not touched.
HRESULT XlateHelper::GetAltWords(BSTR bstrSourceSentence, BSTR bstrTrgWord, LONG lSrcWordStart, LONG lSrcWordLen,
                                 LONG lSrcPOS, LONG lTrgPOS, LONG lDictID, LONG lDictWordLen, VARIANT* varAltIndexes,
                                 VARIANT* varAltWords) {
    if (!varAltIndexes || !varAltWords) return E_POINTER;
    if (!engine_) return S_FALSE;
    // Both are initialised before anything can throw, because the handlers below call VariantClear
    // on them, which needs a valid type tag. Any value the client left in them is overwritten, not
    // released.
    VariantInit(varAltIndexes);
    VariantInit(varAltWords);
    std::vector<std::u16string> texts;
    std::vector<std::uint32_t> indexes;
    try {
        const AlternateWord word = WordRecord(bstrSourceSentence, bstrTrgWord, lSrcWordStart, lSrcWordLen, lSrcPOS,
                                              lTrgPOS, lDictID, lDictWordLen);
        const std::u16string sentence(BstrView(bstrSourceSentence));
        // An empty optional stands for "generation failed"; the count then stays 0 and the loop
        // below does not run.
        std::optional<AlternateWordsHandle> alternates;
        try {
            alternates.emplace(EngineAlternateWords(engine_.Get()).GenerateForWord(sentence, word));
        } catch (...) {
        }
        std::uint32_t count = 0;
        if (alternates) {
            try {
                count = alternates->Count();
            } catch (...) {
                count = 0;
            }
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            std::u16string text;
            try {
                // The alternate is asked for by number only to read its text. One that throws is
                // skipped, and the rest are still listed.
                text = alternates->ChooseAlternate(word, static_cast<int>(i), false).targetText;
            } catch (...) {
                continue;
            }
            // Alternates that read the same are offered once, under their first number. Texts A,
            // B, A, C give the words A, B, C with the indexes 0, 1, 3, so an index is the engine's
            // number and not a position in the list.
            if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
            texts.push_back(std::move(text));
            indexes.push_back(i);
        }
        // If the second array fails after the first was filled, the handlers clear both, so the
        // client does not receive indexes without words.
        PutIndexes(indexes, varAltIndexes);
        StringsToVariantArray(texts, varAltWords);
        return S_OK;
    } catch (HRESULT failure) {
        VariantClear(varAltIndexes);
        VariantClear(varAltWords);
        // A thrown success code would look like success to the client, so it is turned into
        // E_FAIL.
        return FAILED(failure) ? failure : E_FAIL;
    } catch (...) {
        VariantClear(varAltIndexes);
        VariantClear(varAltWords);
        return E_OUTOFMEMORY;
    }
}

// Replaces one word of a translation by the alternate numbered lAltIndex. The ten VARIANTs carry
// the word correspondences in and out: they are unpacked into one vector, updated along with the
// text, and packed again. All ten and outputText must be non-null, which is checked even before
// the engine.
HRESULT XlateHelper::ReplaceAltWord(LONG lAltIndex, BSTR bstrSourceSentence, BSTR bstrTargetSentence,
                                    BSTR bstrTrgWord, LONG lSrcWordStart, LONG lSrcWordLen, LONG lSrcPOS,
                                    LONG lTrgPOS, LONG lDictID, LONG lDictWordLen, LONG bLearnThis,
                                    VARIANT* sharedWordEntryArray_DictID, VARIANT* sharedWordEntryArray_DictWordLen,
                                    VARIANT* srcWordsArray_Start, VARIANT* srcWordsArray_Length,
                                    VARIANT* srcWordsArray_PartOfSpeech, VARIANT* srcWordsArray_WhichSharedWordEntry,
                                    VARIANT* trgWordsArray_Start, VARIANT* trgWordsArray_Length,
                                    VARIANT* trgWordsArray_PartOfSpeech, VARIANT* trgWordsArray_WhichSharedWordEntry,
                                    BSTR* outputText) {
    VARIANT* arrays[10] = {sharedWordEntryArray_DictID, sharedWordEntryArray_DictWordLen, srcWordsArray_Start,
                           srcWordsArray_Length,        srcWordsArray_PartOfSpeech,       srcWordsArray_WhichSharedWordEntry,
                           trgWordsArray_Start,         trgWordsArray_Length,             trgWordsArray_PartOfSpeech,
                           trgWordsArray_WhichSharedWordEntry};
    for (VARIANT* array : arrays) {
        if (!array) return E_POINTER;
    }
    if (!outputText) return E_POINTER;
    if (!engine_) return S_FALSE;
    try {
        const AlternateWord word = WordRecord(bstrSourceSentence, bstrTrgWord, lSrcWordStart, lSrcWordLen, lSrcPOS,
                                              lTrgPOS, lDictID, lDictWordLen);
        const std::u16string sentence(BstrView(bstrSourceSentence));
        const auto start = static_cast<std::uint32_t>(lSrcWordStart);
        // The end is exclusive: start 4 and length 3 give the span 4 to 7.
        const auto end = static_cast<std::uint32_t>(lSrcWordStart + lSrcWordLen);

        // Malformed arrays are refused before anything is changed.
        std::vector<DictSourceInfo> correspondences;
        UnpackDictSourceInfoFromVariants(correspondences, arrays[0], arrays[1], arrays[2], arrays[3], arrays[4],
                                         arrays[5], arrays[6], arrays[7], arrays[8], arrays[9]);
        // The replacement works on this copy, so the client's own target sentence stays as it was
        // and the new text goes out through outputText.
        std::u16string translation(BstrView(bstrTargetSentence));

        // When no alternates can be generated, the unchanged translation and the repacked
        // correspondences are still returned with S_OK.
        std::optional<AlternateWordsHandle> alternates;
        try {
            alternates.emplace(EngineAlternateWords(engine_.Get()).GenerateForSpan(sentence, word, start, end));
        } catch (...) {
        }
        if (alternates) {
            try {
                alternates->ReplaceInTranslation(sentence, start, end, correspondences, translation,
                                                 static_cast<int>(lAltIndex), bLearnThis != 0);
            } catch (...) {
                // Whatever was rewritten before the failure stays.
            }
        }

        // Packing and the allocation of the text can throw, so both finish before the first of the
        // client's VARIANTs is changed. A failure up to here leaves all ten arrays and outputText
        // untouched.
        Variant encoded[10];
        PackDictSourceInfoToVariants(correspondences, &encoded[0], &encoded[1], &encoded[2], &encoded[3],
                                     &encoded[4], &encoded[5], &encoded[6], &encoded[7], &encoded[8], &encoded[9]);
        Bstr text{std::u16string_view(translation)};
        for (int i = 0; i < 10; ++i) {
            // The client's old array is released before the new one takes its place; Detach then
            // passes ownership on, so the destructor of encoded does not free it.
            VariantClear(arrays[i]);
            encoded[i].Detach(arrays[i]);
        }
        *outputText = text.Detach();
        return S_OK;
    } catch (HRESULT failure) {
        return FAILED(failure) ? failure : E_FAIL;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace mv::helper
