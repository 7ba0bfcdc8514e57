/*
 * Checks one-dimensional SAFEARRAYs from creation through bounds, locking, element copies and
 * resizing to destruction. Each array is a raw pointer that the test destroys itself, because
 * nothing else owns it. Where ownership matters, Tracked objects report their end through a local
 * counter, which is declared before the array and must outlive it. The test drops its own
 * references first, so the counter then shows what the array alone holds.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/com/safearray.h"
#include "platform/com/tests/com_test_support.h"

namespace {

using mv::testing::Tracked;

TEST(SafeArray, VectorShapeAndElementAccess) {
    struct Case {
        VARTYPE vt;
        ULONG size;
    } cases[] = {{VT_UI4, 4}, {VT_I4, 4}, {VT_BSTR, sizeof(BSTR)}, {VT_VARIANT, sizeof(VARIANT)},
                 {VT_DISPATCH, sizeof(void*)}, {VT_UNKNOWN, sizeof(void*)}};
    for (const auto& c : cases) {
        SAFEARRAY* array = SafeArrayCreateVector(c.vt, 0, 3);
        ASSERT_NE(array, nullptr) << c.vt;
        EXPECT_EQ(SafeArrayGetDim(array), 1u);
        EXPECT_EQ(SafeArrayGetElemsize(array), c.size);
        VARTYPE vt = 0;
        EXPECT_EQ(SafeArrayGetVartype(array, &vt), S_OK);
        EXPECT_EQ(vt, c.vt);
        // Both start at -1, a value neither call should give, so an unwritten result would fail
        // the checks for 0 and 2.
        LONG lower = -1, upper = -1;
        EXPECT_EQ(SafeArrayGetLBound(array, 1, &lower), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, 2);
        // Dimensions count from 1, so a vector has dimension 1 and nothing at 2.
        EXPECT_EQ(SafeArrayGetUBound(array, 2, &upper), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    }
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
}

TEST(SafeArray, BoundsWhoseUpperBoundWouldWrapAreRefused) {
    // The last index is lower + elements - 1 and has to fit a LONG. From kMax - 9, ten elements
    // end exactly at kMax, while eleven would need kMax + 1. An empty array at kMax is allowed,
    // since its upper bound is kMax - 1.
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    const struct {
        LONG lower;
        ULONG elements;
        bool made;
    } cases[] = {
        {kMax, 1, true},           {kMax, 2, false}, {kMax - 9, 10, true}, {kMax - 9, 11, false},
        {std::numeric_limits<LONG>::min(), 3, true}, {kMax, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lower) + " + " + std::to_string(c.elements));
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, c.lower, c.elements);
        EXPECT_EQ(array != nullptr, c.made);
        if (!array) continue;
        LONG upper = 0;
        EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
        // The sum is done in 64 bits because LONG plus ULONG would turn a negative lower bound
        // into a large unsigned number.
        EXPECT_EQ(LONGLONG(upper), LONGLONG(c.lower) + c.elements - 1);
        EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 1);
    // The element count comes first in SAFEARRAYBOUND: this is two elements starting at kMax, so
    // the last index would be kMax + 1.
    SAFEARRAYBOUND wrapping{2, kMax};
    EXPECT_EQ(SafeArrayRedim(array, &wrapping), E_INVALIDARG);
    // A refused resize must leave the old shape, one element at index 0.
    LONG upper = -1;
    EXPECT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    EXPECT_EQ(upper, 0);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, EmptyArrayHasUpperBoundBelowLower) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 0);
    LONG upper = 0;
    SafeArrayGetUBound(array, 1, &upper);
    // With no elements the upper bound is 0 + 0 - 1, so a loop from lower to upper inclusive runs
    // zero times.
    EXPECT_EQ(upper, -1);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
}

TEST(SafeArray, DestroyReleasesElementsAndRefusesWhileAccessed) {
    int destroyed = 0;
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, 2);
    {
        auto object = mv::MakeComObject<Tracked>(&destroyed);
        // Slot 0 is left unset, so destroying the array also has to cope with a null element.
        LONG index = 1;
        // For interface pointers and BSTRs the value itself is passed, not its address. The
        // parameter is untyped, so the cast must pick the exact interface.
        ASSERT_EQ(SafeArrayPutElement(array, &index, static_cast<IDispatch*>(object.Get())), S_OK);
        index = 2;
        // Index 2 is one past the end. A reference kept by this failed call would stop the count
        // reaching 1 below.
        EXPECT_EQ(SafeArrayPutElement(array, &index, static_cast<IDispatch*>(object.Get())), DISP_E_BADINDEX);
    }
    EXPECT_EQ(destroyed, 0);  // the array holds it

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    // The refused call must leave the array whole, because it is used and destroyed again below.
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnaccessData(array), S_OK);
    // The one access was already given back, so there is no lock left to undo.
    EXPECT_EQ(SafeArrayUnaccessData(array), E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(destroyed, 1);
}

TEST(SafeArray, ElementsGoInAndOutAsCopies) {
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG index = 0;
    mv::Bstr text(std::u16string_view(u"word"));
    ASSERT_EQ(SafeArrayPutElement(strings, &index, text.Get()), S_OK);
    BSTR out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(strings, &index, &out), S_OK);
    // A different pointer proves a copy, which is why the caller frees it separately.
    EXPECT_NE(out, text.Get());
    EXPECT_EQ(mv::BstrView(out), u"word");
    SysFreeString(out);
    // Replacing frees the old string (a leak shows in the sanitizer build).
    ASSERT_EQ(SafeArrayPutElement(strings, &index, text.Get()), S_OK);
    SafeArrayDestroy(strings);

    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    mv::Variant value(std::u16string_view(u"inner"));
    // A VARIANT goes in by address, unlike the BSTR above.
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &value), S_OK);
    mv::Variant back;
    ASSERT_EQ(SafeArrayGetElement(variants, &index, &back), S_OK);
    EXPECT_EQ(mv::BstrView(back.bstrVal), u"inner");
    EXPECT_NE(back.bstrVal, value.bstrVal);
    SafeArrayDestroy(variants);

    SAFEARRAY* numbers = SafeArrayCreateVector(VT_UI4, 0, 2);
    ULONG number = 0xDEADBEEF;
    index = 1;
    ASSERT_EQ(SafeArrayPutElement(numbers, &index, &number), S_OK);
    ULONG* data = nullptr;
    SafeArrayAccessData(numbers, reinterpret_cast<void**>(&data));
    // Slot 0 was never written; a new array starts out zeroed.
    EXPECT_EQ(data[0], 0u);
    EXPECT_EQ(data[1], 0xDEADBEEFu);
    SafeArrayUnaccessData(numbers);
    SafeArrayDestroy(numbers);
}

TEST(SafeArray, RedimReleasesWhatItCutsOff) {
    int destroyed = 0;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    for (LONG i = 0; i < 2; ++i) {
        auto object = mv::MakeComObject<Tracked>(&destroyed);
        // Going through IDispatch names one definite IUnknown base. The object's own reference
        // ends with each round, leaving the array as sole holder.
        SafeArrayPutElement(array, &i, static_cast<IUnknown*>(static_cast<IDispatch*>(object.Get())));
    }
    // One element from index 0: slot 1 is cut off and its object must go at once.
    SAFEARRAYBOUND smaller{1, 0};
    ASSERT_EQ(SafeArrayRedim(array, &smaller), S_OK);
    EXPECT_EQ(destroyed, 1);
    SAFEARRAYBOUND larger{3, 0};
    ASSERT_EQ(SafeArrayRedim(array, &larger), S_OK);
    IUnknown** data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    EXPECT_NE(data[0], nullptr);
    // Slots added by growing are null, so the final destroy has one object left to release and the
    // count ends at 2.
    EXPECT_EQ(data[2], nullptr);
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);
    EXPECT_EQ(destroyed, 2);
}

}  // namespace
