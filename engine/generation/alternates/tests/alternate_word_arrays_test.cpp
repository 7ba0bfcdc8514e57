/*
 * Checks that PackAlternateWordArrays spreads a list of alternates over six parallel SAFEARRAYs,
 * and that MoveVariant hands a value on. SixVariants owns the six results, while Count and Number
 * read the arrays inside them.
 */
#include "engine/generation/alternates/alternate_word_arrays.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv::testing {
namespace {

struct SixVariants {
    VARIANT v[6];
    SixVariants() {
        // Packing clears its out parameters first, so they must hold a valid empty value and not
        // whatever was in memory.
        for (auto& x : v) VariantInit(&x);
    }
    ~SixVariants() {
        // Also destroys the arrays and the strings in them, so the tests free only what they copy
        // out.
        for (auto& x : v) VariantClear(&x);
    }
    void Pack(const std::vector<AlternateWordRecord>& words) {
        PackAlternateWordArrays(words, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    }
};

LONG Count(const VARIANT& value) {
    LONG lower = -1;
    LONG upper = -2;
    EXPECT_EQ(SafeArrayGetLBound(value.parray, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(value.parray, 1, &upper), S_OK);
    EXPECT_EQ(lower, 0);
    // Both bounds are inclusive: 0 to 1 gives 2 elements, and an empty array has the upper bound
    // -1, which gives 0.
    return upper - lower + 1;
}

std::uint32_t Number(const VARIANT& value, LONG index) {
    // SafeArrayGetElement writes a whole element to this address, so the variable has to be as
    // wide as VT_UI4.
    std::uint32_t number = 0;
    EXPECT_EQ(SafeArrayGetElement(value.parray, &index, &number), S_OK);
    return number;
}

TEST(AlternateWordArrays, NoAlternatesGiveSixEmptyArrays) {
    SixVariants out;
    out.Pack({});
    EXPECT_EQ(out.v[0].vt, VT_ARRAY | VT_BSTR);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(out.v[i].vt, VT_ARRAY | VT_UI4) << i;
    for (const auto& value : out.v) {
        // An empty result still needs a real array. The assertion stops the test before Count
        // would read through a null pointer.
        ASSERT_NE(value.parray, nullptr);
        EXPECT_EQ(Count(value), 0);
    }
}

TEST(AlternateWordArrays, ElementIOfEveryArrayIsAlternateI) {
    // The dictID 0x10001 does not fit into 16 bits and would show up as 1 if it were cut, and the
    // second alternate has an empty target text.
    const std::vector<AlternateWordRecord> words = {
        {u"look", u"見る", 0x2000, 42, 1, 0x10001, 1},
        {u"look up", u"", 0x4100, 37, 0xFFFF, 3, 0},
    };
    SixVariants out;
    out.Pack(words);
    for (const auto& value : out.v) EXPECT_EQ(Count(value), 2);
    for (LONG i = 0; i < 2; ++i) {
        BSTR text = nullptr;
        // For strings the call returns a new copy that belongs to the caller, hence the
        // SysFreeString below.
        ASSERT_EQ(SafeArrayGetElement(out.v[0].parray, &i, &text), S_OK);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text, SysStringLen(text)), words[i].targetText);
        SysFreeString(text);
        EXPECT_EQ(Number(out.v[1], i), words[i].srcPOS);
        EXPECT_EQ(Number(out.v[2], i), words[i].trgPOS);
        EXPECT_EQ(Number(out.v[3], i), words[i].dictWordLen);
        EXPECT_EQ(Number(out.v[4], i), words[i].dictID);
        EXPECT_EQ(Number(out.v[5], i), words[i].enabled);
    }
}

TEST(AlternateWordArrays, OutParametersAreClearedBeforeTheyAreFilled) {
    SixVariants out;
    for (auto& value : out.v) {
        // Every slot starts with a string, the first one included, so a leftover type or value
        // would be noticed.
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(u"old");
    }
    out.Pack({{u"a", u"b", 1, 2, 3, 4, 1}});
    EXPECT_EQ(out.v[0].vt, VT_ARRAY | VT_BSTR);
    EXPECT_EQ(Number(out.v[5], 0), 1u);
}

TEST(MoveVariant, HandsTheValueOverWithoutACopy) {
    VARIANT source;
    VARIANT destination;
    VariantInit(&source);
    VariantInit(&destination);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(u"moved");
    // Kept so that the address can be compared later; equal text alone would not rule out a copy.
    const BSTR text = source.bstrVal;
    destination.vt = VT_BSTR;
    destination.bstrVal = SysAllocString(u"old");
    MoveVariant(&source, &destination);
    // With the source empty, the destination is the only owner of the string and the only one that
    // has to be cleared.
    EXPECT_EQ(source.vt, VT_EMPTY);
    EXPECT_EQ(destination.vt, VT_BSTR);
    EXPECT_EQ(destination.bstrVal, text);
    VariantClear(&destination);
}

}  // namespace
}  // namespace mv::testing
