/*
 * Unpacks one-dimensional VARIANT arrays into vectors and narrows wide text. Errors leave as
 * thrown HRESULTs, so a caller gets a complete vector or an exception, never part of a list.
 */
#include "examples/exmclient/variant_lists.h"

#include "platform/com/safearray.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"

namespace mv::examples {

namespace {

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

}  // namespace

std::vector<std::u16string> VariantToWideStrings(const VARIANT& value) { return SafeArrayToStringVector(value); }

std::vector<LONG> VariantToLongs(const VARIANT& value) {
    // A by-reference VARIANT holds a pointer to the array pointer, which V_ARRAY would misread.
    if (!(V_VT(&value) & VT_ARRAY) || (V_VT(&value) & VT_BYREF)) throw E_INVALIDARG;
    SAFEARRAY* array = V_ARRAY(&value);
    if (!array || SafeArrayGetDim(array) != 1) throw E_INVALIDARG;
    LONG lower = 0;
    LONG upper = -1;
    VARTYPE type = VT_EMPTY;
    Check(SafeArrayGetLBound(array, 1, &lower));
    Check(SafeArrayGetUBound(array, 1, &upper));
    Check(SafeArrayGetVartype(array, &type));
    if (type != VT_I4 && type != VT_VARIANT) throw DISP_E_BADVARTYPE;
    std::vector<LONG> numbers;
    // The wider counter can step past the largest LONG without overflowing. An empty array has
    // upper one below lower, so the loop does not run.
    for (long long i = lower; i <= upper; ++i) {
        LONG index = static_cast<LONG>(i);
        if (type == VT_I4) {
            LONG number = 0;
            Check(SafeArrayGetElement(array, &index, &number));
            numbers.push_back(number);
        } else {
            VARIANT element;
            VariantInit(&element);
            Check(SafeArrayGetElement(array, &index, &element));
            // Another type gives 0 instead of being skipped, which keeps the positions in step
            // with sibling lists.
            numbers.push_back(V_VT(&element) == VT_I4 ? V_I4(&element) : 0);
            // SafeArrayGetElement made a copy, which must be freed here.
            VariantClear(&element);
        }
    }
    return numbers;
}

std::string WideToCodePage932(std::u16string_view text) {
    std::string narrow;
    if (TryToNarrow(text, CP_SJIS, narrow)) return narrow;
    return ToNarrow(text, CP_ACP);
}

}  // namespace mv::examples
