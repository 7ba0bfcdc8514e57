/*
 * Checks the client's handling of alternates against an engine object that implements
 * IAlternateWord. LegacyEngine returns parallel arrays built by Numbers and Texts; the handle from
 * GenerateForWord lists them, and ReplaceInTranslation fetches the chosen form and rewrites both
 * the sentence and its word ranges. Errors reach the tests as thrown HRESULT values, and the
 * engine records the choices it was asked to learn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clientbase/engine/alternate_words_client.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/safearray.h"

namespace mv::client {
namespace {

// The returned Variant takes over the array, so it is not destroyed here. The type given to V_VT
// has to agree with the element type the array was created with.
Variant Numbers(const std::vector<UINT>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        UINT value = values[i];
        SafeArrayPutElement(array, &i, &value);
    }
    Variant v;
    V_VT(&v) = VT_ARRAY | VT_UI4;
    V_ARRAY(&v) = array;
    return v;
}

Variant Texts(const std::vector<std::u16string>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        Bstr text{std::u16string_view(values[i])};
        // For VT_BSTR the string itself is passed, not its address. The array stores a copy, so
        // the local Bstr can free its own.
        SafeArrayPutElement(array, &i, text.Get());
    }
    Variant v;
    V_VT(&v) = VT_ARRAY | VT_BSTR;
    V_ARRAY(&v) = array;
    return v;
}

// The oldest engine: six arrays of two alternates each (unless told
// otherwise), chosen texts of three and four characters.
class LegacyEngine final : public atl::DispatchObject<atl::DispatchImpl<IAlternateWord>> {
public:
    // Size of the sixth array alone; a value other than 2 makes it disagree with the other five.
    std::size_t enabledCount = 2;
    // The index of each choice made with learning on, in call order.
    std::vector<long> learnt;

    HRESULT GenerateAlternateWords(BSTR, UINT, BSTR, UINT, UINT, VARIANT* texts, VARIANT* sourcePOS,
                                   VARIANT* targetPOS, VARIANT* lengths, VARIANT* ids, VARIANT* enabled) override {
        // Detach hands each array to the caller's out parameter. One alternate is spread over the
        // same index of all six: index 1 is 召し上がる with source part 1, target part 3, length 1, id
        // 8 and enabled 1.
        Texts({u"食う", u"召し上がる"}).Detach(texts);
        Numbers({1, 1}).Detach(sourcePOS);
        Numbers({2, 3}).Detach(targetPOS);
        Numbers({1, 1}).Detach(lengths);
        Numbers({7, 8}).Detach(ids);
        Numbers(std::vector<UINT>(enabledCount, 1)).Detach(enabled);
        return S_OK;
    }
    // The values depend on the index so that a test can see which choice was applied: index 1
    // gives target part 21 and id 8. The texts differ from the listed ones, which shows that the
    // chosen form comes from this call.
    HRESULT GenerateChosenInflection(BSTR, UINT, BSTR, UINT, UINT, int index, LONG learn, BSTR* text,
                                     UINT* sourcePOS, UINT* targetPOS, UINT* length, UINT* id) override {
        if (learn) learnt.push_back(index);
        *text = Bstr(index == 0 ? u"食べる" : u"いただく").Detach();
        *sourcePOS = 1;
        *targetPOS = 20 + index;
        *length = 1;
        *id = 7 + index;
        return S_OK;
    }
    HRESULT EnableAlternate(BSTR, UINT, BSTR, UINT, UINT, int, UINT) override { return E_NOTIMPL; }
};

// The word to be replaced. Its source text is also what the listed items must carry, since the six
// arrays hold none.
AlternateWord Eat() {
    AlternateWord word;
    word.sourceText = u"eat";
    word.targetText = u"食べた";
    word.sourcePOS = 1;
    word.targetPOS = 2;
    word.dictWordLen = 1;
    return word;
}

TEST(AlternateWordsClientTest, ALegacyEngineListsItsSixArrays) {
    ComPtr<LegacyEngine> engine = MakeComObject<LegacyEngine>();
    AlternateWordsHandle handle =
        EngineAlternateWords(static_cast<IAlternateWord*>(engine.Get())).GenerateForWord(u"I eat.", Eat());
    ASSERT_EQ(2u, handle.Count());
    const std::vector<AlternateWord> items = handle.AllItems();
    EXPECT_EQ(u"eat", items[1].sourceText);
    EXPECT_EQ(u"召し上がる", items[1].targetText);
    EXPECT_EQ(3u, items[1].targetPOS);
    EXPECT_EQ(8u, items[1].dictID);
    EXPECT_TRUE(items[1].enabled);
    // Two items mean indexes 0 and 1; an index equal to the count throws.
    EXPECT_THROW(handle.ItemAt(2), HRESULT);
}

TEST(AlternateWordsClientTest, LegacyArraysOfDifferentSizesAreRefused) {
    ComPtr<LegacyEngine> engine = MakeComObject<LegacyEngine>();
    engine->enabledCount = 3;  // five arrays of two, one of three
    AlternateWordsHandle handle =
        EngineAlternateWords(static_cast<IAlternateWord*>(engine.Get())).GenerateForWord(u"I eat.", Eat());
    // GenerateForWord stands outside the try block: it has to return normally, and the mismatch
    // shows when the handle is first read.
    try {
        handle.Count();
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_INVALIDARG, result);
    }
}

// Builds a correspondence with one source and one target range, each given as start and length.
DictSourceInfo Correspondence(TextRange source, TextRange target, std::uint32_t id) {
    SharedWordEntryInfo info;
    info.dictID = id;
    info.dictWordLen = 1;
    info.sourcePOS = 1;
    info.targetPOS = 2;
    return DictSourceInfo({source}, {target}, info);
}

TEST(AlternateWordsClientTest, ReplacingAWordMovesTheLaterRanges) {
    // "I eat rice." -> "私は米を食う。"; the word "eat" is 食う at 4, two characters.
    const std::u16string source = u"I eat rice.";
    std::u16string translation = u"私は米を食う。";
    std::vector<DictSourceInfo> words = {Correspondence({0, 1}, {0, 1}, 1), Correspondence({2, 3}, {4, 2}, 2),
                                         Correspondence({6, 4}, {2, 1}, 3), Correspondence({10, 1}, {6, 1}, 4)};
    ComPtr<LegacyEngine> engine = MakeComObject<LegacyEngine>();
    AlternateWordsHandle handle =
        EngineAlternateWords(static_cast<IAlternateWord*>(engine.Get())).GenerateForWord(source, Eat());
    // Positions 2 to 5 span "eat", the end being exclusive. Choice 1 puts the four characters of
    // いただく in place of two, so the full stop moves from 6 to 8, while 米, later in the source but
    // earlier in the translation, stays at 2.
    handle.ReplaceInTranslation(source, 2, 5, words, translation, 1, false);

    EXPECT_EQ(u"私は米をいただく。", translation);
    EXPECT_EQ((std::vector<TextRange>{{4, 4}}), words[1].TargetRanges());
    EXPECT_EQ(21u, words[1].TargetPOS());
    EXPECT_EQ(8u, words[1].DictID());
    EXPECT_EQ((std::vector<TextRange>{{0, 1}}), words[0].TargetRanges());  // before: unchanged
    EXPECT_EQ((std::vector<TextRange>{{2, 1}}), words[2].TargetRanges());
    EXPECT_EQ((std::vector<TextRange>{{8, 1}}), words[3].TargetRanges());  // after: moved by 2
    EXPECT_TRUE(engine->learnt.empty());  // no learning asked

    // Works on the result of the first replacement, so words and translation must belong together.
    // Four characters become three, which brings the full stop from 8 back to 7.
    handle.ReplaceInTranslation(source, 2, 5, words, translation, 0, true);
    EXPECT_EQ(u"私は米を食べる。", translation);
    EXPECT_EQ((std::vector<TextRange>{{7, 1}}), words[3].TargetRanges());
    EXPECT_EQ((std::vector<long>{0}), engine->learnt);

    // No correspondence covers position 1 (the blank).
    EXPECT_THROW(handle.ReplaceInTranslation(source, 1, 2, words, translation, 0, false), HRESULT);
}

TEST(AlternateWordsClientTest, AnEngineWithoutAlternatesIsRefused) {
    ComPtr<IUnknown> none;
    try {
        // Here the refusal comes without the handle being read, unlike the mismatch of array
        // sizes.
        EngineAlternateWords(none.Get()).GenerateForWord(u"x", Eat());
        ADD_FAILURE() << "no exception";
    } catch (HRESULT result) {
        EXPECT_EQ(E_NOINTERFACE, result);
    }
}

}  // namespace
}  // namespace mv::client
