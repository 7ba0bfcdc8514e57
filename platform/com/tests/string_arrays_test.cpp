// Lists of texts in VARIANT arrays, both ways.

#include "platform/com/string_arrays.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv {
namespace {

TEST(StringArrays, VariantArraysRoundTripAndEmptyListsGiveEmptyArrays) {
    // The empty text in the middle must keep its place, and the Japanese one shows that characters
    // beyond ASCII survive.
    const std::vector<std::u16string> texts = {u"one", u"", u"日本語"};
    Variant value;
    StringsToVariantArray(texts, &value);
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&value));
    LONG lower = -1;
    ASSERT_EQ(S_OK, SafeArrayGetLBound(V_ARRAY(&value), 1, &lower));
    EXPECT_EQ(0, lower);
    EXPECT_EQ(texts, SafeArrayToStringVector(value));

    Variant empty;
    StringsToVariantArray({}, &empty);
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(&empty));
    EXPECT_TRUE(SafeArrayToStringVector(empty).empty());
}

TEST(StringArrays, BstrArraysReadAndOtherElementsAreRefused) {
    Variant strings;
    V_VT(&strings) = VT_ARRAY | VT_BSTR;
    // Two elements from index 3, so the valid indexes are 3 and 4; a reader that assumed a start
    // at 0 would fail.
    V_ARRAY(&strings) = SafeArrayCreateVector(VT_BSTR, 3, 2);
    LONG index = 3;
    Bstr first(u"a");
    ASSERT_EQ(S_OK, SafeArrayPutElement(V_ARRAY(&strings), &index, first.Get()));
    // Index 4 was never set. Its null BSTR reads as an empty text and is not skipped.
    EXPECT_EQ((std::vector<std::u16string>{u"a", u""}), SafeArrayToStringVector(strings));

    Variant numbers;
    V_VT(&numbers) = VT_ARRAY | VT_I4;
    V_ARRAY(&numbers) = SafeArrayCreateVector(VT_I4, 0, 1);
    // The failure arrives as a thrown HRESULT, not a return value, so reaching the line after the
    // call is itself a test failure.
    try {
        SafeArrayToStringVector(numbers);
        ADD_FAILURE() << "an integer array was read";
    } catch (HRESULT failure) {
        EXPECT_EQ(DISP_E_BADVARTYPE, failure);
    }
    try {
        // A value that is no array at all gives E_INVALIDARG, unlike an array with the wrong
        // element type.
        SafeArrayToStringVector(Variant(LONG{4}));
        ADD_FAILURE() << "a number was read as an array";
    } catch (HRESULT failure) {
        EXPECT_EQ(E_INVALIDARG, failure);
    }
}

}  // namespace
}  // namespace mv
