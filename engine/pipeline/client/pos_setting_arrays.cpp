/*
 * Converts part-of-speech settings between three parallel SAFEARRAYs and a vector. Reading locks
 * all three arrays through SettingArray, checks types and sizes, and only then copies element by
 * element. Writing builds three new arrays in local Variants and hands them over at the end, so a
 * failure while building leaves the caller's outputs untouched.
 */
#include "engine/pipeline/client/pos_setting_arrays.h"

#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/safearray.h"

namespace mv {
namespace {

// Without a NUL, find gives npos and substr keeps the whole text.
std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// One array of a part-of-speech setting, accessed while this lives. Any
// failure is thrown as an HRESULT, which the reader swallows.
class SettingArray {
public:
    // Everything is checked before the data is locked. A throw from here skips the destructor, so
    // an array that was never accessed is never unaccessed.
    explicit SettingArray(const VARIANT& value) {
        if ((value.vt & VT_ARRAY) == 0 || (value.vt & VT_BYREF) != 0 || !value.parray ||
            SafeArrayGetDim(value.parray) != 1)
            throw E_INVALIDARG;
        SAFEARRAY* array = value.parray;
        LONG lower = 0;
        LONG upper = 0;
        HRESULT hr = SafeArrayGetLBound(array, 1, &lower);
        if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(array, 1, &upper);
        if (SUCCEEDED(hr)) hr = SafeArrayGetVartype(array, &type_);
        if (FAILED(hr)) throw hr;
        // The array's own element type decides how it is read, and it must be
        // the one the VARIANT claims.
        if (type_ != (value.vt & VT_TYPEMASK)) throw DISP_E_BADVARTYPE;
        // Bounds are inclusive: 0 to 4 gives 5 elements, and an upper bound below the lower one
        // gives none. The subtraction is done in 64 bits because the distance between two LONG
        // bounds can overflow 32.
        count_ = upper < lower ? 0 : static_cast<std::size_t>(static_cast<std::int64_t>(upper) - lower + 1);
        elementSize_ = SafeArrayGetElemsize(array);
        void* data = nullptr;
        hr = SafeArrayAccessData(array, &data);
        if (FAILED(hr)) throw hr;
        // Stored only after the access succeeded; the destructor releases exactly this array.
        array_ = array;
        data_ = static_cast<const unsigned char*>(data);
    }
    SettingArray(const SettingArray&) = delete;
    SettingArray& operator=(const SettingArray&) = delete;
    ~SettingArray() { SafeArrayUnaccessData(array_); }

    std::size_t Count() const { return count_; }

    // Starts and lengths: 4-byte integers read as unsigned.
    void RequireNumbers() const {
        const bool integer = type_ == VT_I4 || type_ == VT_UI4 || type_ == VT_INT || type_ == VT_UINT;
        // Number steps through the data in fixed strides of 4 bytes, so this check has to come
        // before the first call to it.
        if (!integer || elementSize_ != 4) throw E_INVALIDARG;
    }
    // The index is not checked here; the caller keeps it below Count. A signed element of -1 reads
    // as 4294967295.
    std::uint32_t Number(std::size_t i) const {
        std::uint32_t value;
        std::memcpy(&value, data_ + i * 4, sizeof value);
        return value;
    }

    // Names: BSTRs, directly or inside VARIANTs; nothing else is text.
    void RequireNames() const {
        if (type_ != VT_BSTR && type_ != VT_VARIANT) throw DISP_E_BADVARTYPE;
    }
    std::u16string Name(std::size_t i) const {
        if (type_ == VT_BSTR) return std::u16string(UpToNul(BstrView(reinterpret_cast<const BSTR*>(data_)[i])));
        const VARIANT& element = reinterpret_cast<const VARIANT*>(data_)[i];
        // Inside a VARIANT array each element has its own type, so a bad one is found only when it
        // is reached, after earlier settings were appended.
        if (element.vt != VT_BSTR) throw DISP_E_BADVARTYPE;
        return std::u16string(UpToNul(BstrView(element.bstrVal)));
    }

private:
    SAFEARRAY* array_ = nullptr;
    const unsigned char* data_ = nullptr;
    VARTYPE type_ = VT_EMPTY;
    std::size_t count_ = 0;
    UINT elementSize_ = 0;
};

// Takes a made array into a VARIANT of the given type.
void TakeArray(Variant& value, SAFEARRAY* array, VARTYPE type) {
    // SafeArrayCreateVector reports failure by returning null. Otherwise the VARIANT holds the
    // array from here on, before the caller goes on to steps that can throw.
    if (!array) throw E_OUTOFMEMORY;
    value.vt = static_cast<VARTYPE>(VT_ARRAY | type);
    value.parray = array;
}

void FillNumbers(Variant& value, const std::vector<std::uint32_t>& numbers) {
    TakeArray(value, SafeArrayCreateVector(VT_UI4, 0, static_cast<ULONG>(numbers.size())), VT_UI4);
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(value.parray, &data);
    if (FAILED(hr)) throw hr;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!numbers.empty()) std::memcpy(data, numbers.data(), numbers.size() * sizeof(std::uint32_t));
    SafeArrayUnaccessData(value.parray);
}

void FillNames(Variant& value, const std::vector<POSSetting>& settings) {
    TakeArray(value, SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(settings.size())), VT_BSTR);
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(value.parray, &data);
    if (FAILED(hr)) throw hr;
    auto* texts = static_cast<BSTR*>(data);
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // The array owns each string stored in it and frees it when destroyed. Slots not yet
        // filled are null, so a partly filled array can be destroyed as well.
        texts[i] = SysAllocStringLen(settings[i].name.data(), static_cast<UINT>(settings[i].name.size()));
        if (!texts[i]) {
            // Unlocked before the throw, because a SAFEARRAY that is still locked cannot be
            // destroyed.
            SafeArrayUnaccessData(value.parray);
            throw E_OUTOFMEMORY;
        }
    }
    SafeArrayUnaccessData(value.parray);
}

}  // namespace

void ReadPOSSettingArrays(const VARIANT& starts, const VARIANT& lengths, const VARIANT& names,
                          std::vector<POSSetting>& settings) {
    SettingArray startArray(starts);
    SettingArray lengthArray(lengths);
    SettingArray nameArray(names);
    startArray.RequireNumbers();
    lengthArray.RequireNumbers();
    nameArray.RequireNames();
    // Compared before the loop, since the one index runs through all three arrays. Starts {0, 4},
    // lengths {3, 5} and names {Noun, Verb} give {0, 3, Noun} and {4, 5, Verb}.
    if (startArray.Count() != lengthArray.Count() || startArray.Count() != nameArray.Count()) throw E_INVALIDARG;
    for (std::size_t i = 0; i < startArray.Count(); ++i)
        settings.push_back({startArray.Number(i), lengthArray.Number(i), nameArray.Name(i)});
}

void WritePOSSettingArrays(const std::vector<POSSetting>& settings, VARIANT* starts, VARIANT* lengths,
                           VARIANT* names) {
    std::vector<std::uint32_t> startValues;
    std::vector<std::uint32_t> lengthValues;
    for (const POSSetting& setting : settings) {
        startValues.push_back(setting.start);
        lengthValues.push_back(setting.length);
    }
    Variant made[3];
    FillNumbers(made[0], startValues);
    FillNumbers(made[1], lengthValues);
    FillNames(made[2], settings);
    VARIANT* outs[3] = {starts, lengths, names};
    // VariantClear reads the old content, so each output must already be an initialized VARIANT.
    // All three are cleared before the first hand-over: if one cannot be cleared, no output
    // receives a new array, though earlier ones are already empty.
    for (VARIANT* out : outs) {
        const HRESULT hr = VariantClear(out);
        if (FAILED(hr)) throw hr;
    }
    for (int i = 0; i < 3; ++i) made[i].Detach(outs[i]);
}

}  // namespace mv
