/*
 * Copies texts out of an Automation array into a vector and builds such an array from a vector.
 * Errors travel as thrown HRESULT values, so callers catch HRESULT rather than an exception class.
 * In both directions the elements are touched only while an AccessedArray holds the array's data,
 * and its destructor lets go on return and on throw alike.
 */
#include "platform/com/string_arrays.h"

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv {

namespace {

void Check(HRESULT result) {
    if (FAILED(result)) throw result;
}

// Keeps the array's data accessed while it lives.
class AccessedArray {
public:
    // If the access call fails, the constructor throws and the destructor does not run, so an
    // access that was not gained is not given back.
    explicit AccessedArray(SAFEARRAY* array) : array_(array) { Check(SafeArrayAccessData(array_, &data_)); }
    ~AccessedArray() { SafeArrayUnaccessData(array_); }
    AccessedArray(const AccessedArray&) = delete;
    AccessedArray& operator=(const AccessedArray&) = delete;

    template <class T>
    T* Data() const {
        return static_cast<T*>(data_);
    }

private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
};

}  // namespace

std::vector<std::u16string> SafeArrayToStringVector(const VARIANT& value) {
    if (!(V_VT(&value) & VT_ARRAY) || (V_VT(&value) & VT_BYREF)) throw E_INVALIDARG;
    SAFEARRAY* array = V_ARRAY(&value);
    if (!array || SafeArrayGetDim(array) != 1) throw E_INVALIDARG;
    LONG lower = 0;
    LONG upper = -1;
    VARTYPE type = VT_EMPTY;
    Check(SafeArrayGetLBound(array, 1, &lower));
    Check(SafeArrayGetUBound(array, 1, &upper));
    Check(SafeArrayGetVartype(array, &type));
    if (type != VT_BSTR && type != VT_VARIANT) throw DISP_E_BADVARTYPE;
    // Widened before subtracting, as upper - lower can overflow a LONG. Bounds 0 and 2 give 3
    // elements; an empty array with bounds 0 and -1 gives 0.
    const std::size_t count =
        upper >= lower ? static_cast<std::size_t>(static_cast<long long>(upper) - lower + 1) : 0;

    std::vector<std::u16string> texts;
    texts.reserve(count);
    AccessedArray data(array);
    // Counts from 0 whatever the lower bound is, because the data pointer addresses the first
    // element.
    for (std::size_t i = 0; i < count; ++i) {
        if (type == VT_BSTR) {
            texts.emplace_back(BstrView(data.Data<BSTR>()[i]));
        } else {
            const VARIANT& element = data.Data<VARIANT>()[i];
            texts.emplace_back(V_VT(&element) == VT_BSTR ? BstrView(V_BSTR(&element)) : std::u16string_view());
        }
    }
    return texts;
}

void StringsToVariantArray(const std::vector<std::u16string>& texts, VARIANT* out) {
    if (!out) throw E_POINTER;
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
    if (!array) throw E_OUTOFMEMORY;
    try {
        // Lives inside the try block so that unwinding ends the access before the handler runs;
        // SafeArrayDestroy refuses an array that is still locked.
        AccessedArray data(array);
        VARIANT* elements = data.Data<VARIANT>();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            BSTR text = SysAllocStringLen(texts[i].data(), static_cast<UINT>(texts[i].size()));
            if (!text) throw E_OUTOFMEMORY;
            V_VT(&elements[i]) = VT_BSTR;
            V_BSTR(&elements[i]) = text;
        }
    } catch (...) {
        // Also frees the BSTRs already stored, since each filled element is a complete VARIANT by
        // then.
        SafeArrayDestroy(array);
        throw;
    }
    // The old value is cleared only once the new array is complete, so a throw above leaves out
    // unchanged.
    VariantClear(out);
    V_VT(out) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(out) = array;
}

}  // namespace mv
