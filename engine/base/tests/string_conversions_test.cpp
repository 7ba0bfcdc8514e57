// Conversions between code page 932 text, UTF-16, BSTRs and string arrays.

#include <gtest/gtest.h>

#include "engine/base/location_prefixes.h"
#include "engine/base/string_conversions.h"
#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"

namespace mv {
namespace {

// "日本" in code page 932.
const std::string kNihon932 = "\x93\xFA\x96\x7B";

// The two characters take four bytes in code page 932 and two units in UTF-16, so each direction
// also checks that lead and trail bytes are paired. WideStringToAnsi is the odd one out: it yields
// UTF-8 bytes.
TEST(NarrowWideConversions, UseCodePage932) {
    EXPECT_EQ(WideToNarrowString(u"\u65E5\u672C"), kNihon932);
    EXPECT_EQ(WideToMultiByteString(u"abc"), "abc");
    // A null pointer is accepted in both directions and gives an empty string.
    EXPECT_EQ(WideToNarrowString(nullptr), "");
    EXPECT_EQ(MultiByteToWideString(kNihon932.c_str()), u"\u65E5\u672C");
    EXPECT_EQ(MultiByteToWideString(nullptr), u"");
    // With an explicit code page the byte E9 is read as code page 1252, independent of the 932
    // default of the calls above.
    EXPECT_EQ(NarrowToWideString("caf\xE9", 1252), u"caf\u00E9");
    EXPECT_EQ(WideStringToAnsi(u"caf\u00E9"), "caf\xC3\xA9");

    // Attach takes over the returned BSTR, so the test does not free it itself.
    Bstr bstr = Bstr::Attach(MultiByteToBSTR(kNihon932.c_str()));
    EXPECT_EQ(bstr.View(), u"\u65E5\u672C");
}

TEST(NarrowWideConversions, ForwardingNames) {
    EXPECT_EQ(ToWideString(kNihon932.c_str()), u"\u65E5\u672C");
    EXPECT_EQ(ToWideString(nullptr), u"");
    // Bytes code page 932 does not define become its default character, as
    // the platform conversion does without MB_ERR_INVALID_CHARS.
    EXPECT_EQ(ToWideString("\xEF\xBC"), u"\u30FB");
    EXPECT_EQ(NarrowStringToWideString("caf\xC3\xA9"), u"caf\u00E9") << "the ANSI code page is UTF-8";
    // Code page 0 is CP_ACP, the ANSI code page, hence the same result as the line before.
    EXPECT_EQ(NarrowToWideString("caf\xC3\xA9", 0), u"caf\u00E9");
}

// A VARIANT that owns a one-dimensional array.
class ArrayVariant {
public:
    // Valid indexes run from lower to lower + count - 1; the Put methods take these absolute
    // indexes, not offsets from 0.
    ArrayVariant(VARTYPE elementType, ULONG count, LONG lower = 0) {
        VariantInit(&value);
        value.vt = VT_ARRAY | elementType;
        value.parray = SafeArrayCreateVector(elementType, lower, count);
    }
    // VariantClear destroys the array together with the BSTRs or VARIANTs in it, so tests release
    // only what they allocated themselves.
    ~ArrayVariant() { VariantClear(&value); }
    void PutText(LONG index, std::u16string_view text) {
        // The explicit length lets a text with an embedded NUL reach the array whole.
        BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        // For BSTR elements the API takes the BSTR itself, not its address, and stores a copy; the
        // local string must still be freed.
        ASSERT_EQ(SafeArrayPutElement(value.parray, &index, b), S_OK);
        SysFreeString(b);
    }
    void PutVariant(LONG index, const VARIANT& element) {
        // The array stores a deep copy, so the caller keeps ownership of element. The cast is
        // needed only because the API takes a non-const pointer.
        ASSERT_EQ(SafeArrayPutElement(value.parray, &index, const_cast<VARIANT*>(&element)), S_OK);
    }
    VARIANT value;
};

// S_OK stands for "nothing was thrown". An exception of another type is not caught here and fails
// the test.
HRESULT ThrownBy(const VARIANT& value) {
    try {
        SafeArrayToWideStrings(value);
    } catch (HRESULT hr) {
        return hr;
    }
    return S_OK;
}

TEST(SafeArrayToWideStrings, ReadsBstrAndVariantArraysInOrder) {
    // The lower bound of 5 makes the valid indexes 5, 6 and 7, which shows that the reader asks
    // the array for its bounds instead of starting at 0.
    ArrayVariant texts(VT_BSTR, 3, 5);
    texts.PutText(5, u"first");
    // Seven units are stored (3 + NUL + 3), but the expected text is "cut": reading ends at the
    // first NUL.
    texts.PutText(6, std::u16string_view(u"cut\0off", 7));
    texts.PutText(7, u"");
    EXPECT_EQ(SafeArrayToWideStrings(texts.value), (std::vector<std::u16string>{u"first", u"cut", u""}));

    ArrayVariant variants(VT_VARIANT, 2);
    VARIANT element;
    VariantInit(&element);
    element.vt = VT_BSTR;
    element.bstrVal = SysAllocString(u"one");
    variants.PutVariant(0, element);
    // Frees the test's own string, since the array holds a copy, and resets the type to VT_EMPTY;
    // that is why vt is set again before the second element.
    VariantClear(&element);
    element.vt = VT_BSTR;
    element.bstrVal = SysAllocString(u"two");
    variants.PutVariant(1, element);
    VariantClear(&element);
    EXPECT_EQ(SafeArrayToWideStrings(variants.value), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST(SafeArrayToWideStrings, RefusesWhatIsNotAnArrayOfTexts) {
    // A single text is not taken for an array of one. The null BSTR owns nothing, so no clean-up
    // is needed.
    VARIANT notArray;
    VariantInit(&notArray);
    notArray.vt = VT_BSTR;
    notArray.bstrVal = nullptr;
    EXPECT_EQ(ThrownBy(notArray), E_INVALIDARG);

    // The declared type is right but there is no array: E_INVALIDARG, whereas a wrong element type
    // gives DISP_E_BADVARTYPE.
    VARIANT nullArray;
    VariantInit(&nullArray);
    nullArray.vt = VT_ARRAY | VT_BSTR;
    nullArray.parray = nullptr;
    EXPECT_EQ(ThrownBy(nullArray), E_INVALIDARG);

    ArrayVariant numbers(VT_UI4, 2);
    EXPECT_EQ(ThrownBy(numbers.value), DISP_E_BADVARTYPE);

    // An array of VARIANTs is acceptable as such; the refusal comes from the VT_I4 element inside
    // it.
    ArrayVariant mixed(VT_VARIANT, 1);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 4;
    mixed.PutVariant(0, number);
    EXPECT_EQ(ThrownBy(mixed.value), DISP_E_BADVARTYPE);

    // The VARIANT claims texts but the array holds numbers.
    ArrayVariant lying(VT_UI4, 1);
    lying.value.vt = VT_ARRAY | VT_BSTR;
    EXPECT_EQ(ThrownBy(lying.value), DISP_E_BADVARTYPE);
    // The true type goes back before the destructor hands the VARIANT to VariantClear, so that the
    // VARIANT describes the array it owns.
    lying.value.vt = VT_ARRAY | VT_UI4;
}

// Case matters, and the file prefix includes the third slash, so a location with a host name does
// not match. Stripping leaves a text without the builtin prefix unchanged.
TEST(LocationPrefixes, AreComparedExactly) {
    EXPECT_TRUE(HasBuiltinURLPrefix("builtin://html"));
    EXPECT_FALSE(HasBuiltinURLPrefix("BUILTIN://html"));
    EXPECT_FALSE(HasBuiltinURLPrefix(""));
    EXPECT_TRUE(HasFileURLPrefix("file:///tmp/scheme"));
    EXPECT_FALSE(HasFileURLPrefix("file://host/scheme"));
    EXPECT_EQ(StripBuiltinURLPrefix("builtin://html"), "html");
    EXPECT_EQ(StripBuiltinURLPrefix("/data/x.sdej"), "/data/x.sdej");
}

}  // namespace
}  // namespace mv
