/*
 * Exercises the variant functions from outside: copying, clearing, dereferencing and conversion
 * between numbers, text and interface pointers. Ownership is checked through distinct addresses,
 * reference counts and a destruction counter read after an inner scope has closed. The text
 * conversions run from tables, where each row is loaded into a fresh variant, converted into
 * another fresh one and compared. Failing conversions are checked for their error code and, in
 * several tests, also for leaving the destination as it was.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/com/safearray.h"
#include "platform/com/tests/com_test_support.h"
#include "platform/com/variant.h"

namespace {

using mv::testing::RefCountOf;
using mv::testing::Tracked;

// Builds a zero-based vector that owns its strings, so destroying the array frees them too. The
// caller owns the array. The access lock is given back before returning, because a locked array
// cannot be destroyed.
SAFEARRAY* BstrArray(std::initializer_list<const char16_t*> texts) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    BSTR* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(array, reinterpret_cast<void**>(&data)), S_OK);
    for (const auto* t : texts) *data++ = SysAllocString(t);
    SafeArrayUnaccessData(array);
    return array;
}

TEST(VariantCopy, ArrayOfStringsIsDuplicatedAndEachCopyFreedOnce) {
    VARIANT original;
    VariantInit(&original);
    original.vt = VT_ARRAY | VT_BSTR;
    original.parray = BstrArray({u"alpha", u"beta"});

    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
    // Different descriptors alone would not prove a deep copy, so the element pointers are
    // compared as well.
    ASSERT_NE(copy.parray, original.parray);
    BSTR* a = nullptr;
    BSTR* b = nullptr;
    SafeArrayAccessData(original.parray, reinterpret_cast<void**>(&a));
    SafeArrayAccessData(copy.parray, reinterpret_cast<void**>(&b));
    EXPECT_NE(a[0], b[0]);  // strings are copies, not shared
    EXPECT_EQ(mv::BstrView(b[1]), u"beta");
    SafeArrayUnaccessData(original.parray);
    SafeArrayUnaccessData(copy.parray);

    // Each is freed by its own clear; the sanitizer build sees any double free or leak.
    EXPECT_EQ(VariantClear(&original), S_OK);
    EXPECT_EQ(original.vt, VT_EMPTY);
    LONG upper = -1;
    // Reading the copy after the original has been cleared shows that it does not depend on it.
    // Two elements from lower bound 0 give an upper bound of 1.
    SafeArrayGetUBound(copy.parray, 1, &upper);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(VariantClear(&copy), S_OK);
}

TEST(VariantClear, RefusesLockedArraysAndUnknownTypes) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    void* data = nullptr;
    // The lock taken here is what makes the first clear fail; once it is given back, the same call
    // succeeds.
    SafeArrayAccessData(v.parray, &data);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);  // left as it was
    SafeArrayUnaccessData(v.parray);
    EXPECT_EQ(VariantClear(&v), S_OK);

    // The variant is empty after the successful clear, so overwriting its type abandons nothing.
    // This value carries neither the array nor the by-reference bit and matches no listed type.
    v.vt = 0x0FFF;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

TEST(VariantCopy, InterfacesAreSharedWithOneMoreReference) {
    int destroyed = 0;
    {
        // The counts add up as one reference for object, one for a and one for b. The inner scope
        // makes all three let go before destroyed is read.
        auto object = mv::MakeComObject<Tracked>(&destroyed);
        mv::Variant a(static_cast<IDispatch*>(object.Get()));
        EXPECT_EQ(RefCountOf(object.Get()), 2u);
        mv::Variant b(a);
        EXPECT_EQ(b.pdispVal, object.Get());
        EXPECT_EQ(RefCountOf(object.Get()), 3u);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(VariantCopy, ByReferenceStaysAReferenceUnlessCopiedIndirectly) {
    BSTR text = SysAllocString(u"kept");
    VARIANT ref;
    VariantInit(&ref);
    // The variant borrows the address of the local text and owns nothing, so the test itself has
    // to free the string at the end.
    ref.vt = VT_BYREF | VT_BSTR;
    ref.pbstrVal = &text;

    mv::Variant shallow;
    ASSERT_EQ(VariantCopy(&shallow, &ref), S_OK);
    // The plain copy holds the same address as ref. Clearing such a variant does not touch what it
    // points at, so the string still has one owner.
    EXPECT_EQ(shallow.pbstrVal, &text);

    mv::Variant deep;
    ASSERT_EQ(VariantCopyInd(&deep, &ref), S_OK);
    EXPECT_EQ(deep.vt, VT_BSTR);
    // The indirect copy follows the pointer and allocates its own string, so freeing text
    // afterwards does not affect deep.
    EXPECT_NE(deep.bstrVal, text);
    EXPECT_EQ(mv::BstrView(deep.bstrVal), u"kept");
    SysFreeString(text);
}

struct ToTextCase {
    VARTYPE vt;
    // A double holds every 32-bit integer exactly, so one field can serve all the row types,
    // including 4000000000, which fits ULONG but not LONG.
    double number;  // the source value, read per type below
    USHORT flags;
    const char16_t* expected;
};

TEST(VariantChangeType, ValuesToText) {
    // The 0.1f row depends on the precision used for VT_R4: seven digits print 0.1, while fifteen
    // would show the error of the float. True prints as -1 because that is the numeric value of
    // VARIANT_TRUE.
    const ToTextCase cases[] = {
        {VT_I4, -42, 0, u"-42"},
        {VT_UI4, 4000000000.0, 0, u"4000000000"},
        {VT_I2, 7, 0, u"7"},
        {VT_R8, 0.1, 0, u"0.1"},
        {VT_R8, 2.5, 0, u"2.5"},
        {VT_R8, 1e20, 0, u"1E+20"},
        {VT_R8, -3, 0, u"-3"},
        {VT_R4, 0.1f, 0, u"0.1"},
        {VT_BOOL, 1, 0, u"-1"},
        {VT_BOOL, 0, 0, u"0"},
        {VT_BOOL, 1, VARIANT_ALPHABOOL, u"True"},
        {VT_BOOL, 0, VARIANT_ALPHABOOL, u"False"},
        {VT_EMPTY, 0, 0, u""},
        {VT_CY, 12.5, 0, u"12.5"},
    };
    for (const auto& c : cases) {
        mv::Variant v;
        v.vt = c.vt;
        switch (c.vt) {
            case VT_I4: v.lVal = static_cast<LONG>(c.number); break;
            case VT_UI4: v.ulVal = static_cast<ULONG>(c.number); break;
            case VT_I2: v.iVal = static_cast<SHORT>(c.number); break;
            case VT_R8: v.dblVal = c.number; break;
            case VT_R4: v.fltVal = static_cast<float>(c.number); break;
            case VT_BOOL: v.boolVal = c.number ? VARIANT_TRUE : VARIANT_FALSE; break;
            // Currency counts ten-thousandths, so 12.5 is stored as 125000 and must come back as
            // 12.5 without trailing zeros.
            case VT_CY: v.cyVal.int64 = static_cast<LONGLONG>(c.number * 10000); break;
            default: break;
        }
        mv::Variant out;
        ASSERT_EQ(VariantChangeType(&out, &v, c.flags, VT_BSTR), S_OK) << c.vt;
        EXPECT_EQ(mv::BstrView(out.bstrVal), std::u16string_view(c.expected)) << c.vt << " " << c.number;
    }
}

struct FromTextCase {
    const char16_t* text;
    VARTYPE target;
    HRESULT result;
    // Compared only in rows that expect S_OK; the failing rows carry 0 as filler.
    double value;
};

double NumberOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I4: return v.lVal;
        case VT_UI1: return v.bVal;
        case VT_I2: return v.iVal;
        case VT_UI4: return v.ulVal;
        case VT_R8: return v.dblVal;
        case VT_BOOL: return v.boolVal;
        // NAN equals nothing, itself included, so a successful row with a type not listed here
        // fails its comparison. The VT_R4 rows all expect overflow and never get here; a
        // successful one would need its own case.
        default: return NAN;
    }
}

TEST(VariantChangeType, TextToValues) {
    // The overflow rows fail at different points. 256 is one above the largest byte, 1e39 is
    // finite as a double but beyond float, and 1e999 is already infinite once parsed. The word
    // true counts as a number only when the target is VT_BOOL.
    const FromTextCase cases[] = {
        {u" 123 ", VT_I4, S_OK, 123},
        {u"-7", VT_I4, S_OK, -7},
        {u"2.5", VT_I4, S_OK, 2},  // half to even
        {u"3.5", VT_I4, S_OK, 4},
        {u"1e3", VT_R8, S_OK, 1000},
        {u"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {u"99999999999", VT_I4, DISP_E_OVERFLOW, 0},
        {u"1e999", VT_R8, DISP_E_OVERFLOW, 0},
        {u"-1e999", VT_R8, DISP_E_OVERFLOW, 0},
        {u"1e39", VT_R4, DISP_E_OVERFLOW, 0},
        {u"1e999", VT_R4, DISP_E_OVERFLOW, 0},
        {u"1e308", VT_R8, S_OK, 1e308},
        {u"twelve", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"true", VT_BOOL, S_OK, VARIANT_TRUE},
        {u"False", VT_BOOL, S_OK, VARIANT_FALSE},
        {u"5", VT_BOOL, S_OK, VARIANT_TRUE},
        {u"true", VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        mv::Variant v(std::u16string_view(c.text));
        mv::Variant out;
        EXPECT_EQ(VariantChangeType(&out, &v, 0, c.target), c.result) << mv::Bstr(c.text).Utf8();
        if (c.result == S_OK) {
            EXPECT_EQ(out.vt, c.target);
            EXPECT_EQ(NumberOf(out), c.value) << mv::Bstr(c.text).Utf8();
        } else {
            // The destination is replaced only after a conversion has succeeded, so a fresh
            // variant is still empty after a failure.
            EXPECT_EQ(out.vt, VT_EMPTY);
        }
    }
}

TEST(VariantChangeType, NumbersAmongThemselves) {
    // 4294967295 is the largest ULONG and exact as a double, so it sits on the edge: it fits
    // VT_UI4 and overflows VT_I4.
    mv::Variant big(4294967295.0);
    mv::Variant out;
    EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_UI4), S_OK);
    EXPECT_EQ(out.ulVal, 4294967295u);
    EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_I4), DISP_E_OVERFLOW);

    mv::Variant negative(LONG{-1});
    EXPECT_EQ(VariantChangeType(&out, &negative, 0, VT_UI2), DISP_E_OVERFLOW);
    // The same -1 that VT_UI2 refuses is accepted here, since a Boolean target asks only whether
    // the value is zero.
    EXPECT_EQ(VariantChangeType(&out, &negative, 0, VT_BOOL), S_OK);
    EXPECT_EQ(out.boolVal, VARIANT_TRUE);

    mv::Variant nothing;
    EXPECT_EQ(VariantChangeType(&out, &nothing, 0, VT_I4), S_OK);
    EXPECT_EQ(out.lVal, 0);

    // Empty converts to zero, but null means no value and is refused even for text.
    mv::Variant null;
    null.vt = VT_NULL;
    EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, ConvertsInPlaceWithoutLeakingTheSource) {
    // One variant is both source and result here, so the old string must stay readable until the
    // number exists and be freed when the number replaces it.
    mv::Variant v(std::u16string_view(u"17"));
    ASSERT_EQ(v.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 17);
    ASSERT_EQ(v.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(mv::BstrView(v.bstrVal), u"17");
    // A failed conversion leaves the value alone.
    mv::Variant word(std::u16string_view(u"word"));
    EXPECT_EQ(word.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(mv::BstrView(word.bstrVal), u"word");
}

TEST(VariantChangeType, InterfacesByQueryAndDefaultProperty) {
    int destroyed = 0;
    {
        auto object = mv::MakeComObject<Tracked>(&destroyed);
        mv::Variant dispatch(static_cast<IDispatch*>(object.Get()));
        mv::Variant unknown;
        ASSERT_EQ(VariantChangeType(&unknown, &dispatch, 0, VT_UNKNOWN), S_OK);
        EXPECT_EQ(unknown.vt, VT_UNKNOWN);
        // Identity is compared through the helper because two interface pointers of one object may
        // differ in address.
        EXPECT_TRUE(mv::IsSameObject(unknown.punkVal, object.Get()));

        mv::Variant text;
        ASSERT_EQ(VariantChangeType(&text, &dispatch, 0, VT_BSTR), S_OK);
        // The text comes from the object's default property, which the conversion reads through
        // IDispatch.
        EXPECT_EQ(mv::BstrView(text.bstrVal), u"42");
        // With the flag set, the default property may not be read, so the object has no number to
        // offer.
        EXPECT_EQ(VariantChangeType(&text, &dispatch, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
    }
    // Reading the count after the scope shows that the conversions left no reference behind.
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
