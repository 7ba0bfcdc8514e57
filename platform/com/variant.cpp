/*
 * Implements the life cycle and conversion of variants. A conversion first strips one by-reference
 * level into a borrowed view, then reads that view into a neutral Value, and builds the target
 * type from it with range checks. Owned strings, arrays and interface references are duplicated
 * before a result is stored. The conversion and indirect-copy functions finish the new value
 * before clearing the destination, so source and destination may be the same variant and a failure
 * leaves the destination intact. The class at the end wraps these functions for construction,
 * assignment and transfer of ownership.
 */
#include "platform/com/variant.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace {

// VT_EMPTY, VT_NULL and VT_VARIANT are absent, because whether they are allowed depends on the
// modifier bits that IsValidType looks at.
bool IsScalarType(VARTYPE base) {
    switch (base) {
        case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
        case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_I1: case VT_UI1:
        case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
            return true;
        default:
            return false;
    }
}

// Whether a VARIANT may hold this type at all.
bool IsValidType(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    const VARTYPE modifiers = vt & ~VT_TYPEMASK;
    if (modifiers & ~(VT_ARRAY | VT_BYREF)) return false;
    // Empty and null are valid only without modifiers, so a reference to VT_EMPTY is refused.
    // VT_VARIANT is the reverse: it needs a modifier.
    if (modifiers == 0) return base == VT_EMPTY || base == VT_NULL || IsScalarType(base);
    if (base == VT_VARIANT) return true;  // by reference or array of variants
    return IsScalarType(base);
}

// Size of the value a by-reference variant points at.
std::size_t ScalarSize(VARTYPE base) {
    switch (base) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_UI2: case VT_BOOL: return 2;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
        case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
        // Zero stands for a type without a known size; Dereference turns it into DISP_E_BADVARTYPE
        // instead of copying nothing.
        default: return 0;
    }
}

// A variant with its by-reference level taken away, not owning anything.
HRESULT Dereference(const VARIANT& source, VARIANT* view) {
    *view = source;
    if (!(source.vt & VT_BYREF)) return S_OK;
    if (!source.byref) return E_INVALIDARG;
    const VARTYPE base = source.vt & VT_TYPEMASK;
    // The array test has to come before the VT_VARIANT test, since an array of variants has that
    // base type too. The view names the caller's array and must not be cleared.
    if (source.vt & VT_ARRAY) {
        view->vt = source.vt & ~VT_BYREF;
        view->parray = *source.pparray;
        return S_OK;
    }
    if (base == VT_VARIANT) {
        // Only one level is followed. A referenced variant that is itself a reference is an error,
        // so there is no chain or cycle to walk.
        if (source.pvarVal->vt & VT_BYREF) return E_INVALIDARG;
        *view = *source.pvarVal;
        return S_OK;
    }
    const std::size_t size = ScalarSize(base);
    if (size == 0) return DISP_E_BADVARTYPE;
    view->vt = base;
    // The value is copied bytewise over a zeroed field, so a one-byte source leaves the other
    // seven bytes zero instead of keeping parts of the old pointer.
    view->llVal = 0;
    std::memcpy(&view->llVal, source.byref, size);
    return S_OK;
}

// Makes the owned parts of a bitwise copy its own.
HRESULT DuplicateOwned(VARIANT* v) {
    // A reference owns nothing, so copying the address is enough.
    if (v->vt & VT_BYREF) return S_OK;
    if (v->vt & VT_ARRAY) {
        if (!v->parray) return S_OK;
        SAFEARRAY* copy = nullptr;
        const HRESULT hr = SafeArrayCopy(v->parray, &copy);
        // Stored even when the copy failed: v must stop naming the source's array, or a later
        // VariantClear of v would destroy an array it does not own.
        v->parray = copy;
        return hr;
    }
    switch (v->vt) {
        case VT_BSTR:
            if (v->bstrVal) {
                // Copying by byte length keeps embedded null characters and odd byte counts, which
                // a copy up to the terminator would lose.
                v->bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(v->bstrVal), SysStringByteLen(v->bstrVal));
                if (!v->bstrVal) return E_OUTOFMEMORY;
            }
            return S_OK;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (v->punkVal) v->punkVal->AddRef();
            return S_OK;
        default:
            return S_OK;
    }
}

// --- conversion --------------------------------------------------------

// The value of a source in a form every target can be made from.
struct Value {
    // kind tells which one of s, u, r and text is meaningful; the others keep whatever they held
    // and must not be read.
    enum Kind { Signed, Unsigned, Real, Text } kind = Signed;
    LONGLONG s = 0;
    ULONGLONG u = 0;
    double r = 0;
    std::u16string text;
    bool fromBool = false;
};

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view t) {
    while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
    return t;
}

// Folds only the letters A to Z, which is enough for the Boolean words it is compared with.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

// Parses a decimal number: sign, digits, optional fraction and exponent.
std::optional<Value> ParseNumber(std::u16string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    std::string ascii;
    bool integral = true;
    for (char16_t c : text) {
        if (c > 0x7F) return std::nullopt;
        const char a = static_cast<char>(c);
        // A point or exponent sends the text to floating point. Plain digits stay integers, so
        // 64-bit values keep every digit, where a double is exact only up to 2 to the 53rd.
        if (a == '.' || a == 'e' || a == 'E') integral = false;
        else if (!(a == '+' || a == '-' || (a >= '0' && a <= '9'))) return std::nullopt;
        ascii.push_back(a);
    }
    const char* begin = ascii.c_str();
    char* end = nullptr;
    Value v;
    errno = 0;
    if (integral) {
        // Negative text is read as signed and the rest as unsigned, which covers values up to
        // 18446744073709551615.
        if (ascii[0] == '-') {
            v.s = std::strtoll(begin, &end, 10);
            v.kind = Value::Signed;
        } else {
            v.u = std::strtoull(begin, &end, 10);
            v.kind = Value::Unsigned;
        }
        // The character filter allows signs anywhere, so text such as 1-2 gets this far. Parsing
        // stops at the second sign, and the leftover makes it invalid.
        if (end == begin || *end != '\0') return std::nullopt;
        if (errno == ERANGE) {
            // Too big for 64 bits: fall back to floating point (targets then overflow).
            errno = 0;
            v.r = std::strtod(begin, &end);
            v.kind = Value::Real;
        }
        return v;
    }
    v.r = std::strtod(begin, &end);
    if (end == begin || *end != '\0') return std::nullopt;
    v.kind = Value::Real;
    return v;
}

// Declared ahead because ReadDefaultProperty and ReadValue call each other.
HRESULT ReadValue(const VARIANT& source, Value* out, USHORT flags);

HRESULT ReadDefaultProperty(IDispatch* object, Value* out, USHORT flags) {
    if (!object || (flags & VARIANT_NOVALUEPROP)) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    mv::Variant result;
    const HRESULT hr =
        object->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    // An object whose default property is another object is refused, which limits the recursion to
    // one step.
    if (result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    return ReadValue(result, out, flags);
}

HRESULT ReadValue(const VARIANT& source, Value* out, USHORT flags) {
    Value& v = *out;
    switch (source.vt) {
        case VT_EMPTY: v.kind = Value::Signed; v.s = 0; return S_OK;
        case VT_I1: v.kind = Value::Signed; v.s = static_cast<signed char>(source.cVal); return S_OK;
        case VT_I2: v.kind = Value::Signed; v.s = source.iVal; return S_OK;
        case VT_I4: v.kind = Value::Signed; v.s = source.lVal; return S_OK;
        case VT_INT: v.kind = Value::Signed; v.s = source.intVal; return S_OK;
        case VT_I8: v.kind = Value::Signed; v.s = source.llVal; return S_OK;
        case VT_UI1: v.kind = Value::Unsigned; v.u = source.bVal; return S_OK;
        case VT_UI2: v.kind = Value::Unsigned; v.u = source.uiVal; return S_OK;
        case VT_UI4: v.kind = Value::Unsigned; v.u = source.ulVal; return S_OK;
        case VT_UINT: v.kind = Value::Unsigned; v.u = source.uintVal; return S_OK;
        case VT_UI8: v.kind = Value::Unsigned; v.u = source.ullVal; return S_OK;
        case VT_R4: v.kind = Value::Real; v.r = source.fltVal; return S_OK;
        case VT_R8:
        case VT_DATE: v.kind = Value::Real; v.r = source.dblVal; return S_OK;
        case VT_CY:
            // Whole amounts stay integers and so exact: 120000 is read as 12. An amount such as
            // 125000 becomes the real number 12.5.
            if (source.cyVal.int64 % 10000 == 0) {
                v.kind = Value::Signed;
                v.s = source.cyVal.int64 / 10000;
            } else {
                v.kind = Value::Real;
                v.r = static_cast<double>(source.cyVal.int64) / 10000.0;
            }
            return S_OK;
        case VT_BOOL:
            v.kind = Value::Signed;
            // True is -1 as a number, whatever nonzero value the field holds.
            v.s = source.boolVal ? -1 : 0;
            v.fromBool = true;
            return S_OK;
        case VT_BSTR:
            v.kind = Value::Text;
            v.text.assign(mv::BstrView(source.bstrVal));
            return S_OK;
        case VT_DISPATCH:
            return ReadDefaultProperty(source.pdispVal, out, flags);
        case VT_UNKNOWN: {
            if (!source.punkVal) return DISP_E_TYPEMISMATCH;
            mv::ComPtr<IDispatch> dispatch;
            // A plain IUnknown has no properties, so it must offer IDispatch before its default
            // property can be read.
            if (FAILED(source.punkVal->QueryInterface(IID_IDispatch, dispatch.ReleaseAndGetVoidAddressOf())))
                return DISP_E_TYPEMISMATCH;
            return ReadDefaultProperty(dispatch.Get(), out, flags);
        }
        default:
            return DISP_E_TYPEMISMATCH;
    }
}

// A text value as a number; "True"/"False" are numbers only on the way to VT_BOOL.
HRESULT TextToNumber(Value* v, VARTYPE target) {
    // Values that are numbers already pass through unchanged, so Convert can call this for every
    // source.
    if (v->kind != Value::Text) return S_OK;
    if (target == VT_BOOL) {
        const auto t = Trim(v->text);
        if (EqualsIgnoringCase(t, u"true") || EqualsIgnoringCase(t, u"#true#")) {
            v->kind = Value::Signed;
            v->s = -1;
            return S_OK;
        }
        if (EqualsIgnoringCase(t, u"false") || EqualsIgnoringCase(t, u"#false#")) {
            v->kind = Value::Signed;
            v->s = 0;
            return S_OK;
        }
    }
    // A VT_BOOL target also comes here when the text is neither word, so 5 is parsed and later
    // becomes true.
    auto number = ParseNumber(v->text);
    if (!number) return DISP_E_TYPEMISMATCH;
    // Digits only name finite numbers: an infinite result is one beyond any type.
    if (number->kind == Value::Real && !std::isfinite(number->r)) return DISP_E_OVERFLOW;
    *v = *number;
    return S_OK;
}

template <class T>
HRESULT ToInteger(const Value& v, T* out) {
    using Limits = std::numeric_limits<T>;
    switch (v.kind) {
        case Value::Signed:
            if constexpr (Limits::is_signed) {
                // Both limits are widened to 64 bits before comparing, so nothing is narrowed
                // until the value is known to fit.
                if (v.s < static_cast<LONGLONG>(Limits::min()) || v.s > static_cast<LONGLONG>(Limits::max()))
                    return DISP_E_OVERFLOW;
            } else {
                // The sign is tested before the cast, because -1 as unsigned would be
                // 18446744073709551615 and would pass for the largest type.
                if (v.s < 0 || static_cast<ULONGLONG>(v.s) > static_cast<ULONGLONG>(Limits::max()))
                    return DISP_E_OVERFLOW;
            }
            *out = static_cast<T>(v.s);
            return S_OK;
        case Value::Unsigned:
            if (v.u > static_cast<ULONGLONG>(Limits::max())) return DISP_E_OVERFLOW;
            *out = static_cast<T>(v.u);
            return S_OK;
        case Value::Real: {
            // Banker's rounding, as Automation rounds.
            const double r = std::nearbyint(v.r);
            // Rounding comes before the range test, so 2147483647.4 still fits LONG. The upper
            // test uses max plus one: for LONGLONG the maximum already becomes 2 to the 63rd as a
            // double, and that value must be refused because the cast could not hold it.
            if (!std::isfinite(r) || r < static_cast<double>(Limits::min()) ||
                r >= static_cast<double>(Limits::max()) + 1.0)
                return DISP_E_OVERFLOW;
            *out = static_cast<T>(r);
            return S_OK;
        }
        case Value::Text:
            break;
    }
    return DISP_E_TYPEMISMATCH;
}

double ToReal(const Value& v) {
    switch (v.kind) {
        case Value::Signed: return static_cast<double>(v.s);
        case Value::Unsigned: return static_cast<double>(v.u);
        // Text would end up here with r unset, so TextToNumber has to run first; Convert keeps
        // that order.
        default: return v.r;
    }
}

bool IsZero(const Value& v) {
    switch (v.kind) {
        case Value::Signed: return v.s == 0;
        case Value::Unsigned: return v.u == 0;
        default: return v.r == 0.0;
    }
}

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Shortest text of a floating-point value with the type's precision:
// "0.1", "1.5E+20", "-3".
std::u16string FormatReal(double value, int digits) {
    // Handled apart because the C library's text for NaN varies in letters and sign.
    if (std::isnan(value)) return u"NaN";
    char buffer[64];
    // The G format drops trailing zeros and switches to an exponent for large values: with 15
    // digits, 2.5 stays 2.5 and 1e20 becomes 1E+20.
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, value);
    return Ascii(buffer);
}

std::u16string FormatCurrency(LONGLONG value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest LONGLONG, whose positive
    // counterpart does not fit the signed type.
    const ULONGLONG magnitude = negative ? 0 - static_cast<ULONGLONG>(value) : static_cast<ULONGLONG>(value);
    std::string s = std::to_string(magnitude / 10000);
    ULONGLONG fraction = magnitude % 10000;
    if (fraction) {
        char buffer[8];
        // Padding to four digits keeps leading zeros: 100500 has the fraction 500, printed as
        // 0500, trimmed to 05, and gives 10.05.
        std::snprintf(buffer, sizeof buffer, "%04llu", static_cast<unsigned long long>(fraction));
        std::string f = buffer;
        while (!f.empty() && f.back() == '0') f.pop_back();
        s += '.' + f;
    }
    return Ascii(negative ? "-" + s : s);
}

HRESULT ToText(const VARIANT& source, const Value& v, USHORT flags, std::u16string* out) {
    // The source type is looked at first because Value has lost it: a Boolean has become -1 or 0,
    // and a float has been widened and would print too many digits at 15.
    switch (source.vt) {
        case VT_EMPTY: out->clear(); return S_OK;
        case VT_BOOL:
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) {
                *out = source.boolVal ? u"True" : u"False";
            } else {
                *out = source.boolVal ? u"-1" : u"0";
            }
            return S_OK;
        case VT_R4: *out = FormatReal(source.fltVal, 7); return S_OK;
        case VT_R8: *out = FormatReal(source.dblVal, 15); return S_OK;
        case VT_CY: *out = FormatCurrency(source.cyVal.int64); return S_OK;
        case VT_DATE: return DISP_E_TYPEMISMATCH;  // date texts are not used here
        default: break;
    }
    switch (v.kind) {
        case Value::Signed: *out = Ascii(std::to_string(v.s)); return S_OK;
        case Value::Unsigned: *out = Ascii(std::to_string(v.u)); return S_OK;
        case Value::Real: *out = FormatReal(v.r, 15); return S_OK;
        case Value::Text: *out = v.text; return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToInterface(const VARIANT& source, VARTYPE target, VARIANT* result) {
    if (source.vt != VT_DISPATCH && source.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    IUnknown* object = source.punkVal;
    result->vt = target;
    // Type and null pointer are set before the query, so clearing the result after a failed query
    // has no stale pointer to release. A null source object becomes a null pointer of the target
    // type.
    result->punkVal = nullptr;
    if (!object) return S_OK;
    if (target == VT_UNKNOWN) {
        return object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&result->punkVal));
    }
    return object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&result->pdispVal));
}

HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE target, VARIANT* result) {
    // Runs before any return, so the caller can clear the result after a failure at whatever
    // point.
    VariantInit(result);
    if (target == VT_EMPTY) return S_OK;
    if (source.vt == VT_NULL) {
        if (target == VT_NULL) {
            result->vt = VT_NULL;
            return S_OK;
        }
        return DISP_E_TYPEMISMATCH;
    }
    if (target == VT_NULL) return DISP_E_TYPEMISMATCH;
    if ((source.vt & VT_ARRAY) || (target & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    // Interface targets are settled before ReadValue, which would read the object's default
    // property instead of passing on the object.
    if (target == VT_DISPATCH || target == VT_UNKNOWN) return ToInterface(source, target, result);
    if (target == VT_ERROR) {
        if (source.vt != VT_I4 && source.vt != VT_UI4) return DISP_E_TYPEMISMATCH;
        result->vt = VT_ERROR;
        // Only 32-bit integers are accepted, so reading lVal gives the same bits for both of them.
        result->scode = source.lVal;
        return S_OK;
    }
    if (source.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;

    Value v;
    HRESULT hr = ReadValue(source, &v, flags);
    if (FAILED(hr)) return hr;

    if (target == VT_BSTR) {
        std::u16string text;
        if (source.vt == VT_DISPATCH || source.vt == VT_UNKNOWN) {
            VARIANT plain{};
            // VT_I8 has no special case in ToText, so the text is chosen by v alone; passing the
            // object's own variant would say nothing about the value read.
            plain.vt = VT_I8;  // the default property's value already read into v
            hr = ToText(plain, v, flags, &text);
        } else {
            hr = ToText(source, v, flags, &text);
        }
        if (FAILED(hr)) return hr;
        result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!result->bstrVal) return E_OUTOFMEMORY;
        // The type is set only once the string exists. Until then the result is empty, and
        // clearing it frees nothing.
        result->vt = VT_BSTR;
        return S_OK;
    }

    hr = TextToNumber(&v, target);
    if (FAILED(hr)) return hr;
    switch (target) {
        // Goes through signed char so that the limits are -128 to 127 whatever the signedness of
        // CHAR.
        case VT_I1: { signed char x = 0; hr = ToInteger(v, &x); result->cVal = static_cast<CHAR>(x); break; }
        case VT_UI1: hr = ToInteger(v, &result->bVal); break;
        case VT_I2: hr = ToInteger(v, &result->iVal); break;
        case VT_UI2: hr = ToInteger(v, &result->uiVal); break;
        case VT_I4: hr = ToInteger(v, &result->lVal); break;
        case VT_UI4: hr = ToInteger(v, &result->ulVal); break;
        case VT_INT: hr = ToInteger(v, &result->intVal); break;
        case VT_UINT: hr = ToInteger(v, &result->uintVal); break;
        case VT_I8: hr = ToInteger(v, &result->llVal); break;
        case VT_UI8: hr = ToInteger(v, &result->ullVal); break;
        case VT_R4: {
            const double r = ToReal(v);
            // A finite value beyond the float range is an overflow, as with 1e39. An infinity from
            // a real source is passed on unchanged.
            if (std::isfinite(r) && std::fabs(r) > FLT_MAX) return DISP_E_OVERFLOW;
            result->fltVal = static_cast<float>(r);
            break;
        }
        case VT_R8:
        case VT_DATE: result->dblVal = ToReal(v); break;
        case VT_BOOL: result->boolVal = IsZero(v) ? VARIANT_FALSE : VARIANT_TRUE; break;
        case VT_CY: {
            // Currency is stored in ten-thousandths, so 12.5 becomes 125000, and a fifth decimal
            // is rounded. The limits are plus and minus 2 to the 63rd, with the upper one
            // excluded.
            const double scaled = std::nearbyint(ToReal(v) * 10000.0);
            if (!std::isfinite(scaled) || scaled < -9.2233720368547758e18 || scaled >= 9.2233720368547758e18)
                return DISP_E_OVERFLOW;
            // Signed integers in range are multiplied as integers to stay exact: 900000000000001
            // times 10000 has no exact double, since doubles of that size are 1024 apart. The
            // bounds keep the product inside 64 bits.
            result->cyVal.int64 = (v.kind == Value::Signed && v.s > -922337203685477 && v.s < 922337203685477)
                                      ? v.s * 10000
                                      : static_cast<LONGLONG>(scaled);
            break;
        }
        default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    // The type comes last, so a failed conversion leaves the result marked empty even if its value
    // field was written.
    result->vt = target;
    return S_OK;
}

}  // namespace

void VariantInit(VARIANTARG* v) {
    if (!v) return;
    // Overwrites without freeing, so it is for fresh storage or for a variant whose contents have
    // been released or handed on.
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    if (!IsValidType(v->vt)) return DISP_E_BADVARTYPE;
    // What a by-reference variant points at belongs to someone else, so only the variant itself is
    // reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                const HRESULT hr = SafeArrayDestroy(v->parray);
                // A locked array cannot be destroyed. Returning here leaves type and pointer in
                // place, so the caller can unlock the array and clear again.
                if (FAILED(hr)) return hr;
            }
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
            if (v->punkVal) v->punkVal->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
    if (!dest || !source) return E_INVALIDARG;
    // Without this, a self-copy would free the value before copying it.
    if (dest == source) return S_OK;
    if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) return cleared;
    VARIANT copy = *source;
    const HRESULT hr = DuplicateOwned(&copy);
    // dest has been cleared by now, so a failed duplication leaves it empty and not with its old
    // value.
    if (FAILED(hr)) return hr;
    *dest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANTARG* source) {
    if (!dest || !source) return E_INVALIDARG;
    if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
    VARIANT view;
    HRESULT hr = Dereference(*source, &view);
    if (FAILED(hr)) return hr;
    // The view only borrows the source's value; DuplicateOwned gives the copy its own string,
    // array or reference before it is stored.
    VARIANT copy = view;
    hr = DuplicateOwned(&copy);
    if (FAILED(hr)) return hr;
    // dest may be source: clear only once the copy is made.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        // dest could not be cleared, for example because it holds a locked array, so the finished
        // copy is released and dest stays as it was.
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt) {
    return VariantChangeTypeEx(dest, source, 0, flags, vt);
}

HRESULT VariantChangeTypeEx(VARIANTARG* dest, const VARIANTARG* source, LCID, USHORT flags, VARTYPE vt) {
    if (!dest || !source) return E_INVALIDARG;
    if (!IsValidType(source->vt)) return DISP_E_BADVARTYPE;
    // A by-reference target is refused, since the result would need storage of its own to point
    // at.
    if ((vt & VT_BYREF) || (vt != VT_EMPTY && vt != VT_NULL && !IsValidType(vt))) return DISP_E_BADVARTYPE;
    VARIANT view;
    HRESULT hr = Dereference(*source, &view);
    if (FAILED(hr)) return hr;
    VARIANT result;
    // Compared after dereferencing, so a reference to a string asked for as VT_BSTR is simply
    // duplicated. Arrays can succeed only here, with an identical type, because Convert refuses
    // them.
    if (view.vt == vt) {
        result = view;
        hr = DuplicateOwned(&result);
    } else {
        hr = Convert(view, flags, vt, &result);
    }
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The result is complete and independent by now, so clearing dest is harmless even when it is
    // also the source.
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

namespace mv {

Variant::Variant(LONG value) : Variant() {
    vt = VT_I4;
    lVal = value;
}

Variant::Variant(bool value) : Variant() {
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(double value) : Variant() {
    vt = VT_R8;
    dblVal = value;
}

Variant::Variant(std::u16string_view text) : Variant() {
    vt = VT_BSTR;
    bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

Variant::Variant(IUnknown* object) : Variant() {
    vt = VT_UNKNOWN;
    punkVal = object;
    // The variant takes a reference of its own; the caller keeps the one it had.
    if (object) object->AddRef();
}

Variant::Variant(IDispatch* object) : Variant() {
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object) object->AddRef();
}

// Starting from an empty variant gives VariantCopy a valid destination to clear, and a failed copy
// leaves the new object empty.
Variant::Variant(const Variant& other) : Variant() { VariantCopy(this, &other); }

Variant::Variant(const VARIANT& other) : Variant() { VariantCopy(this, &other); }

Variant& Variant::operator=(const Variant& other) {
    // Assigning a variant to itself is handled by VariantCopy, which returns early for equal
    // addresses.
    VariantCopy(this, &other);
    return *this;
}

void Variant::Attach(VARIANT* source) {
    VariantClear(this);
    *static_cast<VARIANT*>(this) = *source;
    // The value moves without a new string or reference, so source must be emptied or both would
    // release the same thing.
    VariantInit(source);
}

void Variant::Detach(VARIANT* dest) {
    *dest = *static_cast<VARIANT*>(this);
    VariantInit(this);
}

}  // namespace mv
