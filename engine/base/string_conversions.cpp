/*
 * Converts text between UTF-16 and code pages, and moves strings in and out of BSTRs and BSTR
 * arrays. The public text functions rest on two helpers that call the platform twice, once to
 * measure and once to fill. These report a refusal as false and leave their output alone, which
 * lets callers try code page 932 first and the ANSI code page second. A conversion that finds no
 * usable code page ends as an empty string, not as an error. Array failures are thrown as HRESULT
 * values when reading and returned when building.
 */
#include "engine/base/string_conversions.h"

#include <new>

#include "platform/com/safearray.h"
#include "platform/win32/codepage.h"
#include "platform/win32/errors.h"

namespace mv {

namespace {

// The whole text converted; false when the platform refuses the code page.
bool ToNarrow(const char16_t* text, std::size_t length, UINT codePage, std::string& out) {
    // The platform call rejects a length of zero, so without this branch empty text would look
    // like a refused code page.
    if (length == 0) {
        out.clear();
        return true;
    }
    // With no buffer the call returns the number of bytes needed. The length is passed explicitly,
    // so no terminator is counted: two kana in code page 932 measure 4.
    int size = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    size = WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), buffer.data(), size, nullptr, nullptr);
    if (size <= 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    // Swapped in at the very end, so out keeps its old content whenever false is returned.
    out.swap(buffer);
    return true;
}

bool ToWideText(const char* text, std::size_t length, UINT codePage, std::u16string& out) {
    if (length == 0) {
        out.clear();
        return true;
    }
    // The flags do not ask for an error on invalid bytes (MB_ERR_INVALID_CHARS). The result counts
    // UTF-16 units, which can be fewer than the bytes given.
    int size = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (size <= 0) return false;
    std::u16string buffer(static_cast<std::size_t>(size), u'\0');
    size = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), buffer.data(), size);
    if (size <= 0) return false;
    buffer.resize(static_cast<std::size_t>(size));
    out.swap(buffer);
    return true;
}

std::string NarrowFrom932OrAnsi(const char16_t* text, std::size_t length) {
    std::string out;
    // A failed first try leaves out empty, so when the ANSI code page fails too the result is an
    // empty string.
    if (!ToNarrow(text, length, CP_SJIS, out)) ToNarrow(text, length, CP_ACP, out);
    return out;
}

std::u16string WideFrom932OrAnsi(const char* text) {
    std::u16string out;
    if (!text) return out;
    std::size_t length = std::char_traits<char>::length(text);
    if (!ToWideText(text, length, CP_SJIS, out)) ToWideText(text, length, CP_ACP, out);
    return out;
}

// Unlocks the array's data however the reader leaves.
class ArrayData {
public:
    // When the lock fails the constructor throws and the destructor does not run, so an array that
    // was never locked is not unlocked.
    explicit ArrayData(SAFEARRAY* array) : array_(array) {
        HRESULT hr = SafeArrayAccessData(array_, &data_);
        if (FAILED(hr)) throw hr;
    }
    ~ArrayData() { SafeArrayUnaccessData(array_); }
    // A copy would unlock the same array twice.
    ArrayData(const ArrayData&) = delete;
    ArrayData& operator=(const ArrayData&) = delete;
    template <class T>
    const T* As() const {
        return static_cast<const T*>(data_);
    }

private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
};

// Building from the pointer stops at the first NUL, even when the BSTR is longer. A null BSTR
// counts as empty text.
std::u16string UpToNul(BSTR text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

std::string WideToNarrowString(const char16_t* text) {
    if (!text) return std::string();
    return NarrowFrom932OrAnsi(text, std::char_traits<char16_t>::length(text));
}

std::string WideToMultiByteString(const char16_t* text) { return WideToNarrowString(text); }

std::string WideStringToAnsi(const std::u16string& text) {
    std::string out;
    // Code page 932 is not tried here; a failed conversion returns the empty string.
    ToNarrow(text.data(), text.size(), CP_ACP, out);
    return out;
}

std::u16string MultiByteToWideString(const char* text) { return WideFrom932OrAnsi(text); }

std::u16string ToWideString(const char* text) { return MultiByteToWideString(text); }

BSTR MultiByteToBSTR(const char* text) {
    std::u16string wide = WideFrom932OrAnsi(text);
    // Empty or null text still yields an allocated, empty BSTR, so a null result can be read as
    // lack of memory.
    BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!result) throw E_OUTOFMEMORY;
    return result;
}

std::u16string NarrowToWideString(const std::string& text, UINT codePage) {
    try {
        std::u16string out;
        // The result is ignored on purpose of the interface: a refused code page gives an empty
        // string, and just running out of memory throws.
        ToWideText(text.data(), text.size(), codePage, out);
        return out;
    } catch (const std::bad_alloc&) {
        throw E_OUTOFMEMORY;
    }
}

std::u16string NarrowStringToWideString(const std::string& text) { return NarrowToWideString(text, CP_ACP); }

std::vector<std::u16string> SafeArrayToWideStrings(const VARIANT& value) {
    // The array is read straight from parray, so a VARIANT that holds a reference to an array is
    // refused along with non-arrays.
    if ((value.vt & VT_ARRAY) == 0 || (value.vt & VT_BYREF) != 0 || !value.parray ||
        SafeArrayGetDim(value.parray) != 1)
        throw E_INVALIDARG;
    SAFEARRAY* array = value.parray;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        throw E_INVALIDARG;
    const VARTYPE elementType = value.vt & VT_TYPEMASK;
    if (elementType != VT_BSTR && elementType != VT_VARIANT) throw DISP_E_BADVARTYPE;
    // The elements are read as the array stores them, never as the VARIANT claims.
    VARTYPE stored = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &stored)) || stored != elementType) throw DISP_E_BADVARTYPE;

    std::vector<std::u16string> texts;
    if (upper < lower) return texts;
    // Widened before subtracting, because extreme bounds would overflow a LONG. Bounds 1 to 3 give
    // 3 elements.
    const std::size_t count = static_cast<std::size_t>(static_cast<LONGLONG>(upper) - lower + 1);
    texts.reserve(count);
    // Locked until the function returns or throws. The data starts at the lower bound, so the loop
    // counts from 0 whatever that bound is.
    ArrayData data(array);
    for (std::size_t i = 0; i < count; ++i) {
        if (elementType == VT_BSTR) {
            texts.push_back(UpToNul(data.As<BSTR>()[i]));
        } else {
            const VARIANT& element = data.As<VARIANT>()[i];
            // One element that is not a BSTR rejects the whole array; the texts gathered so far
            // are dropped.
            if (element.vt != VT_BSTR) throw DISP_E_BADVARTYPE;
            texts.push_back(UpToNul(element.bstrVal));
        }
    }
    return texts;
}

HRESULT WideStringsToSafeArray(const std::vector<std::u16string>& texts, VARIANT* out) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
    if (!array) return E_OUTOFMEMORY;
    BSTR* items = nullptr;
    HRESULT result = SafeArrayAccessData(array, reinterpret_cast<void**>(&items));
    if (FAILED(result)) {
        SafeArrayDestroy(array);
        return result;
    }
    // Stops at the first failed allocation. The strings already stored belong to the array, and
    // SafeArrayDestroy frees them.
    for (std::size_t i = 0; i < texts.size() && SUCCEEDED(result); ++i) {
        items[i] = SysAllocStringLen(texts[i].data(), static_cast<UINT>(texts[i].size()));
        if (!items[i]) result = E_OUTOFMEMORY;
    }
    // Must come before the destroy below, since SafeArrayDestroy refuses an array that is still
    // locked.
    SafeArrayUnaccessData(array);
    if (FAILED(result)) {
        SafeArrayDestroy(array);
        return result;
    }
    // VariantInit frees nothing, so out must not own a value on entry. From here the array belongs
    // to out, and VariantClear releases it.
    VariantInit(out);
    V_VT(out) = VT_ARRAY | VT_BSTR;
    V_ARRAY(out) = array;
    return S_OK;
}

}  // namespace mv
