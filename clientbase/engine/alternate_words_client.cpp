/*
 * Puts one face on three generations of engine calls. EngineAlternateWords looks up the interfaces
 * once and sends each request to the newest one found; the result is an AlternateWordsHandle. The
 * handle holds either a COM answer, read item by item on demand, or a legacy request, whose arrays
 * are fetched and cached by Decode at the first listing. Choosing an alternate goes back to the
 * engine, and ReplaceInTranslation either lets the engine rewrite the sentence or splices the
 * chosen word in itself and moves the target ranges behind it.
 */
#include "clientbase/engine/alternate_words_client.h"

#include <cstring>

#include "engine/pipeline/client/word_entry_arrays.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace mv::client {

namespace {

// Throws the HRESULT itself, so callers catch a number. Success codes other than S_OK, such as
// S_FALSE, pass.
void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

Bstr Text(const std::u16string& text) { return Bstr(std::u16string_view(text)); }

// The one-dimensional array a legacy answer holds; E_INVALIDARG otherwise.
SAFEARRAY* ArrayOf(const VARIANT& answer, LONG& count) {
    if (!(V_VT(&answer) & VT_ARRAY)) throw E_INVALIDARG;
    // The array still belongs to the VARIANT: the pointer is good only while the answer lives, and
    // must not be destroyed by the caller.
    SAFEARRAY* array = V_ARRAY(&answer);
    if (!array || SafeArrayGetDim(array) != 1) throw E_INVALIDARG;
    LONG lower = 0;
    LONG upper = -1;
    Check(SafeArrayGetLBound(array, 1, &lower));
    Check(SafeArrayGetUBound(array, 1, &upper));
    // Both bounds are inclusive: 0 and 4 give 5 elements, and an empty array, whose upper bound is
    // one below the lower, gives 0.
    count = upper - lower + 1;
    return array;
}

// Element i of a legacy array as a VARIANT of its own.
Variant ElementAt(SAFEARRAY* array, LONG i) {
    LONG lower = 0;
    Check(SafeArrayGetLBound(array, 1, &lower));
    // Callers count from 0 whatever the array's lower bound is: with a lower bound of 1, element 0
    // is read at index 1.
    LONG index = lower + i;
    VARTYPE type = VT_EMPTY;
    Check(SafeArrayGetVartype(array, &type));
    Variant value;
    if (type == VT_VARIANT) {
        Check(SafeArrayGetElement(array, &index, &value));
    } else if (type == VT_BSTR) {
        BSTR text = nullptr;
        // SafeArrayGetElement hands out a copy of the string that the caller has to free. It is
        // moved into the Variant and therefore not freed here.
        Check(SafeArrayGetElement(array, &index, &text));
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = text;
    } else {
        // A number of at most 32 bits, read as its own type.
        LONGLONG raw = 0;
        // The element may fill only part of raw; the rest stays zero. A 16-bit 5 sets the two low
        // bytes, and the type stored below tells later readers how many bytes count.
        Check(SafeArrayGetElement(array, &index, &raw));
        V_VT(&value) = type;
        std::memcpy(&V_I8(&value), &raw, sizeof raw);
    }
    return value;
}

std::uint32_t NumberOf(const Variant& value) {
    Variant number;
    // Accepts whatever numeric type the engine used. A value that does not fit an unsigned 32-bit
    // number, such as -1 in a VT_I4, fails the conversion and is thrown.
    Check(VariantChangeType(&number, &value, 0, VT_UI4));
    return V_UI4(&number);
}

std::u16string TextOf(const Variant& value) {
    // A string is copied as it is; anything else is converted first, so a number 12 reads as "12".
    if (V_VT(&value) == VT_BSTR) return std::u16string(BstrView(V_BSTR(&value)));
    Variant text;
    Check(VariantChangeType(&text, &value, 0, VT_BSTR));
    return std::u16string(BstrView(V_BSTR(&text)));
}

}  // namespace

AlternateWordsHandle::AlternateWordsHandle(ComPtr<IDispatch> answer) : answer_(std::move(answer)) {
    if (answer_) {
        // Both interfaces are kept: ChooseAlternate may generate through info2_ but teach through
        // info_. With an empty answer neither is set, and the first use throws E_NOINTERFACE.
        info2_ = answer_.As<IAlternateWordsInfo2>();
        info_ = answer_.As<IAlternateWordsInfo>();
    }
}

// The engine is not called yet. A filled legacy_ is what sends Count, ItemAt and ChooseAlternate
// down the legacy path.
AlternateWordsHandle::AlternateWordsHandle(LegacyAlternateWords legacy) : legacy_(std::move(legacy)) {}

void AlternateWordsHandle::Decode() {
    LegacyAlternateWords& legacy = *legacy_;
    if (legacy.decoded) return;
    const AlternateWord& word = legacy.word;
    // These own the six arrays that the pointers below refer to, so they must stay alive until the
    // last element is read.
    Variant texts, sourcePOS, targetPOS, wordLengths, dictIDs, enabled;
    Check(legacy.engine->GenerateAlternateWords(Text(word.sourceText).Get(), word.sourcePOS,
                                                Text(word.targetText).Get(), word.targetPOS, word.dictWordLen,
                                                &texts, &sourcePOS, &targetPOS, &wordLengths, &dictIDs, &enabled));
    LONG counts[6] = {};
    SAFEARRAY* arrays[6] = {ArrayOf(texts, counts[0]),       ArrayOf(sourcePOS, counts[1]),
                            ArrayOf(targetPOS, counts[2]),   ArrayOf(wordLengths, counts[3]),
                            ArrayOf(dictIDs, counts[4]),     ArrayOf(enabled, counts[5])};
    // The arrays are columns of one table, with row i spread over all six. Lengths such as 3, 3,
    // 3, 3, 2, 3 are refused, as row 2 would have no dictionary ID.
    for (LONG count : counts) {
        if (count != counts[0]) throw E_INVALIDARG;
    }
    std::vector<AlternateWord> items;
    for (LONG i = 0; i < counts[0]; ++i) {
        // Starts from the requested word because the answer has no source text; the other fields
        // are overwritten from the arrays.
        AlternateWord item = word;
        item.targetText = TextOf(ElementAt(arrays[0], i));
        item.sourcePOS = NumberOf(ElementAt(arrays[1], i));
        item.targetPOS = NumberOf(ElementAt(arrays[2], i));
        item.dictWordLen = NumberOf(ElementAt(arrays[3], i));
        item.dictID = NumberOf(ElementAt(arrays[4], i));
        item.enabled = NumberOf(ElementAt(arrays[5], i)) != 0;
        items.push_back(std::move(item));
    }
    // Stored only after the whole answer has been read. If anything above throws, decoded stays
    // false and the next call asks the engine again.
    legacy.items = std::move(items);
    legacy.decoded = true;
}

std::uint32_t AlternateWordsHandle::Count() {
    if (legacy_) {
        Decode();
        return static_cast<std::uint32_t>(legacy_->items.size());
    }
    UINT count = 0;
    if (info2_) Check(info2_->get_count(&count));
    else if (info_) Check(info_->get_count(&count));
    else throw E_NOINTERFACE;
    return count;
}

AlternateWord AlternateWordsHandle::ItemAt(std::uint32_t index) {
    if (legacy_) {
        Decode();
        if (index >= legacy_->items.size()) throw E_INVALIDARG;
        return legacy_->items[index];
    }
    // Here the index is not checked against Count; refusing a bad one is left to the engine, whose
    // failure code is thrown.
    const int i = static_cast<int>(index);
    AlternateWord item;
    Bstr source, target;
    UINT sourcePOS = 0, targetPOS = 0, dictID = 0, wordLength = 0;
    LONG enabled = 0;
    if (info2_) {
        Check(info2_->GetSrcText(i, source.ReleaseAndGetAddressOf()));
        Check(info2_->GetTrgText(i, target.ReleaseAndGetAddressOf()));
        Check(info2_->GetSrcPOS(i, &sourcePOS));
        Check(info2_->GetTrgPOS(i, &targetPOS));
        Check(info2_->GetDictID(i, &dictID));
        Check(info2_->GetDictWordLen(i, &wordLength));
        Check(info2_->GetEnabled(i, &enabled));
    } else if (info_) {
        Check(info_->GetSrcText(i, source.ReleaseAndGetAddressOf()));
        Check(info_->GetTrgText(i, target.ReleaseAndGetAddressOf()));
        Check(info_->GetSrcPOS(i, &sourcePOS));
        Check(info_->GetTrgPOS(i, &targetPOS));
        Check(info_->GetDictID(i, &dictID));
        Check(info_->GetDictWordLen(i, &wordLength));
        Check(info_->GetEnabled(i, &enabled));
    } else {
        throw E_NOINTERFACE;
    }
    // The fields are filled only after every getter has succeeded, so a failure gives an exception
    // and no half-read item.
    item.sourceText = source.Str();
    item.targetText = target.Str();
    item.sourcePOS = sourcePOS;
    item.targetPOS = targetPOS;
    item.dictID = dictID;
    item.dictWordLen = wordLength;
    item.enabled = enabled != 0;
    return item;
}

std::vector<AlternateWord> AlternateWordsHandle::AllItems() {
    std::vector<AlternateWord> items;
    // For a legacy answer this fetches the list, and ItemAt then reads from the cache. For the
    // others each item costs seven calls: 3 alternates take one get_count and 21 getters.
    const std::uint32_t count = Count();
    for (std::uint32_t i = 0; i < count; ++i) items.push_back(ItemAt(i));
    return items;
}

AlternateWord AlternateWordsHandle::ChooseAlternate(const AlternateWord& word, int index, bool learn) {
    Bstr text;
    UINT sourcePOS = 0, targetPOS = 0, wordLength = 0, dictID = 0;
    const Bstr source = Text(word.sourceText);
    const Bstr target = Text(word.targetText);
    if (legacy_) {
        // The legacy call generates and learns in one step. It does not need Decode, so the index
        // is not compared with the cached list.
        Check(legacy_->engine->GenerateChosenInflection(source.Get(), word.sourcePOS, target.Get(), word.targetPOS,
                                                        word.dictWordLen, index, learn ? 1 : 0,
                                                        text.ReleaseAndGetAddressOf(), &sourcePOS, &targetPOS,
                                                        &wordLength, &dictID));
    } else if (info2_) {
        Check(info2_->SimpleGenerateChosenInflection(source.Get(), word.sourcePOS, target.Get(), word.targetPOS,
                                                     word.dictWordLen, index, text.ReleaseAndGetAddressOf(),
                                                     &sourcePOS, &targetPOS, &wordLength, &dictID));
        // SimpleGenerateChosenInflection takes no learn flag, so the lesson is a second call, made
        // only after the generation succeeded. When the lesson fails, the exception replaces the
        // generated word.
        if (learn) {
            if (!info_) throw E_NOINTERFACE;
            Check(info_->LearnChoice(index));
        }
    } else if (info_) {
        Check(info_->GenerateChosenInflection(source.Get(), word.sourcePOS, target.Get(), word.targetPOS,
                                              word.dictWordLen, index, text.ReleaseAndGetAddressOf(), &sourcePOS,
                                              &targetPOS, &wordLength, &dictID));
        if (learn) Check(info_->LearnChoice(index));
    } else {
        throw E_NOINTERFACE;
    }
    AlternateWord chosen;
    chosen.sourceText = word.sourceText;
    chosen.targetText = text.Str();
    chosen.sourcePOS = sourcePOS;
    chosen.targetPOS = targetPOS;
    chosen.dictWordLen = wordLength;
    chosen.dictID = dictID;
    // Set here, not asked from the engine.
    chosen.enabled = true;
    return chosen;
}

void AlternateWordsHandle::ReplaceInTranslation(const std::u16string& sourceSentence, std::uint32_t wordStart,
                                                std::uint32_t wordEnd, std::vector<DictSourceInfo>& correspondences,
                                                std::u16string& translation, int index, bool learn) {
    if (info2_) {
        Variant arrays[10];
        // The order is a contract between this call, the engine call and the unpacking: 0 to 5 go
        // before the index, 6 to 9 after the text. Swapping two would mix up the columns.
        PackDictSourceInfoToVariants(correspondences, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                     &arrays[5], &arrays[6], &arrays[7], &arrays[8], &arrays[9]);
        // The sentence goes in and comes back through the same BSTR.
        BSTR text = Text(translation).Detach();
        const HRESULT result = info2_->FancyGenerateChosenInflection(
            Text(sourceSentence).Get(), static_cast<int>(wordStart), static_cast<int>(wordEnd), &arrays[0],
            &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5], index, &text, &arrays[6], &arrays[7],
            &arrays[8], &arrays[9]);
        // Takes ownership back before the result is checked, so the string is freed on a failure
        // too.
        const Bstr rewrittenText = Bstr::Attach(text);
        Check(result);
        // Unpacking works on a copy, so if it throws, the caller's translation and correspondences
        // are still the old, matching pair.
        std::vector<DictSourceInfo> rewritten = correspondences;
        UnpackDictSourceInfoFromVariants(rewritten, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                         &arrays[5], &arrays[6], &arrays[7], &arrays[8], &arrays[9]);
        translation = rewrittenText.Str();
        correspondences = std::move(rewritten);
        // A failed lesson keeps the rewritten sentence.
        if (learn) Check(info2_->LearnChoice(index));
        return;
    }

    DictSourceInfo* covering = nullptr;
    for (DictSourceInfo& info : correspondences) {
        for (const TextRange& range : info.SourceRanges()) {
            // Ranges are half open: start 4 with length 3 covers 4, 5 and 6, but not 7. Only the
            // start of the word decides; the first correspondence that covers it wins.
            if (range.start <= wordStart && wordStart < range.start + range.length) {
                covering = &info;
                break;
            }
        }
        // The break above leaves only the loop over ranges, so the outer loop needs its own.
        if (covering) break;
    }
    if (!covering || covering->SourceRanges().empty() || covering->TargetRanges().empty()) throw E_INVALIDARG;
    // A copy, because the covering entry's ranges are replaced below while the old start and
    // length are still needed.
    const TextRange target = covering->TargetRanges().front();
    // The length is compared with what remains after the start, not added to it, so a huge length
    // cannot wrap round and pass. The test of start comes first to keep that subtraction from
    // going below zero.
    if (wordEnd < wordStart || wordEnd > sourceSentence.size() || target.start > translation.size() ||
        target.length > translation.size() - target.start)
        throw E_INVALIDARG;

    AlternateWord word;
    word.sourceText = sourceSentence.substr(wordStart, wordEnd - wordStart);
    word.targetText = translation.substr(target.start, target.length);
    word.sourcePOS = covering->SourcePOS();
    word.targetPOS = covering->TargetPOS();
    word.dictWordLen = covering->DictWordLen();
    // Nothing has been changed up to here. On this path a failed lesson also throws before the
    // rewrite, so the old sentence stays.
    const AlternateWord chosen = ChooseAlternate(word, index, learn);

    // Signed and wide, as the difference is negative when the new word is shorter.
    const auto n = static_cast<std::int64_t>(target.length);
    const auto m = static_cast<std::int64_t>(chosen.targetText.size());
    translation.replace(target.start, target.length, chosen.targetText);
    covering->TargetRanges() = {TextRange{target.start, static_cast<std::uint32_t>(m)}};
    covering->SetSourcePOS(chosen.sourcePOS);
    covering->SetTargetPOS(chosen.targetPOS);
    covering->SetDictWordLen(chosen.dictWordLen);
    covering->SetDictID(chosen.dictID);
    if (m != n) {
        for (DictSourceInfo& info : correspondences) {
            for (TextRange& range : info.TargetRanges()) {
                // Replacing 5 characters at 10 by 3 gives a shift of -2: a range at 20 moves to
                // 18, one at 4 stays. The strict comparison keeps the replaced word's own range at
                // 10.
                if (range.start > target.start) range.start = static_cast<std::uint32_t>(range.start + (m - n));
            }
        }
    }
}

EngineAlternateWords::EngineAlternateWords(IUnknown* engine) {
    // Without an engine all three interfaces stay empty, and it is the first request that throws
    // E_NOINTERFACE, not the constructor.
    if (!engine) return;
    ComPtr<IUnknown> object(engine);
    newest_ = object.As<IAlternateWord3>();
    second_ = object.As<IAlternateWord2>();
    oldest_ = object.As<IAlternateWord>();
}

AlternateWordsHandle EngineAlternateWords::GenerateForWord(const std::u16string& sentence, const AlternateWord& word) {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    if (!word.sourceText.empty()) {
        // Takes the first occurrence. When a word appears twice in the sentence and the second is
        // meant, call GenerateForSpan with its position.
        const std::size_t found = sentence.find(word.sourceText);
        if (found != std::u16string::npos) {
            start = static_cast<std::uint32_t>(found);
            end = static_cast<std::uint32_t>(found + word.sourceText.size());
        } else {
            // The same numbers that a position of -1 would give in 32 bits: for a source text of 3
            // characters, start is 0xFFFFFFFF and end is 2. An empty source text is sent as 0 and
            // 0.
            start = 0xFFFFFFFFu;
            end = static_cast<std::uint32_t>(word.sourceText.size() - 1);
        }
    }
    return GenerateForSpan(sentence, word, start, end);
}

AlternateWordsHandle EngineAlternateWords::GenerateForSpan(const std::u16string& sentence, const AlternateWord& word,
                                                           std::uint32_t start, std::uint32_t end) {
    ComPtr<IDispatch> answer;
    // Only the newest interface found is tried. If its call fails, the error is thrown and the
    // older ones are not asked.
    if (newest_) {
        Check(newest_->GenerateAlternateWords(Text(sentence).Get(), start, end, word.sourcePOS,
                                              Text(word.targetText).Get(), word.targetPOS, word.dictWordLen,
                                              answer.ReleaseAndGetAddressOf()));
        return AlternateWordsHandle(std::move(answer));
    }
    if (second_) {
        Check(second_->GenerateAlternateWords(Text(word.sourceText).Get(), word.sourcePOS,
                                              Text(word.targetText).Get(), word.targetPOS, word.dictWordLen,
                                              answer.ReleaseAndGetAddressOf()));
        return AlternateWordsHandle(std::move(answer));
    }
    if (oldest_) {
        LegacyAlternateWords legacy;
        legacy.engine = oldest_;
        // The word is copied, so the caller's may go away before the list is fetched. Errors of
        // the engine show up at that first use, not here.
        legacy.word = word;
        return AlternateWordsHandle(std::move(legacy));
    }
    throw E_NOINTERFACE;
}

}  // namespace mv::client
