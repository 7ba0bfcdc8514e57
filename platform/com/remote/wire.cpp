/*
 * Turns Automation values into message bytes and back, steered by a VARTYPE. WriteValue and
 * ReadValue mirror each other: arrays first, then fixed-size values, then texts, interface
 * pointers and VARIANTs, which recurse. Only a VARIANT carries its type on the wire, so for other
 * values both ends must pass the same vt or the following bytes are misread. Interface pointers
 * are left to the marshaller given with the call. Writing reports an unsupported value as an
 * HRESULT, while reading throws Malformed.
 */
#include "platform/com/remote/wire.h"

#include <cstring>

#include "platform/com/dispatch.h"

namespace mv::com::wire {

namespace {

constexpr std::uint32_t kNullText = 0xFFFFFFFFu;

// Bytes of a fixed-size value, 0 for the others.
std::size_t FixedSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_UI2: case VT_BOOL: return 2;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_ERROR: case VT_R4: case VT_HRESULT: return 4;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
        default: return 0;
    }
}

bool IsInterface(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// The fewest bytes one element of this type takes on the wire.
std::size_t MinimumBytes(VARTYPE vt) {
    // The other minimums are the part that cannot be absent: a text's length or null mark, a
    // VARIANT's tag (VT_EMPTY adds nothing after it), and one byte for an interface reference.
    if (const std::size_t fixed = FixedSize(vt)) return fixed;
    if (vt == VT_BSTR) return 4;
    if (vt == VT_VARIANT) return 2;
    return 1;
}

bool IsArrayElement(VARTYPE vt) {
    return FixedSize(vt) != 0 || vt == VT_BSTR || vt == VT_VARIANT || IsInterface(vt);
}

const IID& InterfaceIdOf(VARTYPE vt) { return vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown; }

// Where a VARIANT of type vt keeps its value.
void* FieldOf(VARIANT& v) { return &v.llVal; }
const void* FieldOf(const VARIANT& v) { return &v.llVal; }

HRESULT WriteArray(Writer& writer, VARTYPE element, SAFEARRAY* array, InterfaceMarshaller& marshaller) {
    if (!array) {
        writer.U8(0);
        return S_OK;
    }
    VARTYPE held = VT_EMPTY;
    // The elements are written as the declared type, so an array holding another type would be
    // read with the wrong layout.
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &held)) || held != element)
        return DISP_E_BADVARTYPE;
    writer.U8(1);
    const ULONG count = array->rgsabound[0].cElements;
    writer.U32(count);
    // The bound's bits cross unsigned and are cast back on reading: -1 travels as 0xFFFFFFFF.
    writer.U32(static_cast<std::uint32_t>(array->rgsabound[0].lLbound));
    const auto* data = static_cast<const std::uint8_t*>(array->pvData);
    for (ULONG i = 0; i < count; ++i) {
        const HRESULT hr = WriteValue(writer, element, data + std::size_t(i) * array->cbElements, marshaller);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

SAFEARRAY* ReadArray(Reader& reader, VARTYPE element, InterfaceMarshaller& marshaller, int depth) {
    if (reader.U8() == 0) return nullptr;
    // Bounds the count before the array is allocated: with 10 bytes left, at most 5 VARIANTs are
    // accepted.
    const std::uint32_t count = reader.Count(MinimumBytes(element));
    const auto lowerBound = static_cast<LONG>(reader.U32());
    SAFEARRAY* array = SafeArrayCreateVector(element, lowerBound, count);
    if (!array) throw Malformed();
    try {
        auto* data = static_cast<std::uint8_t*>(array->pvData);
        for (std::uint32_t i = 0; i < count; ++i)
            ReadValue(reader, element, data + std::size_t(i) * array->cbElements, marshaller, depth + 1);
    } catch (...) {
        // Destroying the array also frees the elements already read. Those not reached are still
        // zero from SafeArrayCreateVector, so they release nothing.
        SafeArrayDestroy(array);
        throw;
    }
    return array;
}

}  // namespace

void Writer::Text(BSTR text) {
    if (!text) {
        U32(kNullText);
        return;
    }
    // The length counts UTF-16 units, not bytes, and comes from the BSTR itself, so embedded nulls
    // survive.
    const UINT length = SysStringLen(text);
    U32(length);
    Raw(text, std::size_t(length) * sizeof(OLECHAR));
}

void Reader::Raw(void* out, std::size_t size) {
    // Comparing with what is left, rather than adding to the offset, cannot overflow, and it keeps
    // offset_ from passing size_. The other reads all end here.
    if (size > Left()) throw Malformed();
    std::memcpy(out, data_ + offset_, size);
    offset_ += size;
}

std::uint8_t Reader::U8() {
    std::uint8_t value;
    Raw(&value, sizeof value);
    return value;
}
// Bytes are copied in the host's order without swapping, as Writer does, so the little-endian form
// relies on a little-endian host. Copying also lets a number start at an unaligned offset.
std::uint16_t Reader::U16() {
    std::uint16_t value;
    Raw(&value, sizeof value);
    return value;
}
std::uint32_t Reader::U32() {
    std::uint32_t value;
    Raw(&value, sizeof value);
    return value;
}
std::uint64_t Reader::U64() {
    std::uint64_t value;
    Raw(&value, sizeof value);
    return value;
}
GUID Reader::Guid() {
    GUID value;
    Raw(&value, sizeof value);
    return value;
}

std::uint32_t Reader::Count(std::size_t itemBytes) {
    const std::uint32_t count = U32();
    // Dividing avoids the overflow that count * itemBytes could have: with 40 bytes left and
    // 4-byte items, 10 passes and 11 throws.
    if (itemBytes == 0 || count > Left() / itemBytes) throw Malformed();
    return count;
}

BSTR Reader::Text() {
    const std::uint32_t length = U32();
    // Must come before the length check, which would reject the null mark as an impossible length.
    // A length of 0 goes on and gives an empty, non-null BSTR.
    if (length == kNullText) return nullptr;
    if (length > Left() / sizeof(OLECHAR)) throw Malformed();
    BSTR text = SysAllocStringLen(nullptr, length);
    if (!text) throw Malformed();
    // Cannot throw, because the length was checked above; otherwise the new text would leak.
    Raw(text, std::size_t(length) * sizeof(OLECHAR));
    return text;
}

bool IsMarshallable(VARTYPE vt) {
    // The flag is stripped to test the element type. VT_BYREF stays in and matches no case, so
    // references are refused both alone and as elements.
    if (vt & VT_ARRAY) return (vt & ~VT_ARRAY) != VT_EMPTY && IsArrayElement(vt & ~VT_ARRAY);
    return FixedSize(vt) != 0 || vt == VT_BSTR || vt == VT_VARIANT || IsInterface(vt) || vt == VT_EMPTY ||
           vt == VT_NULL;
}

HRESULT WriteValue(Writer& writer, VARTYPE vt, const void* value, InterfaceMarshaller& marshaller) {
    if (vt & VT_ARRAY) {
        return WriteArray(writer, vt & ~VT_ARRAY, *static_cast<SAFEARRAY* const*>(value), marshaller);
    }
    if (const std::size_t fixed = FixedSize(vt)) {
        writer.Raw(value, fixed);
        return S_OK;
    }
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            return S_OK;
        case VT_BSTR:
            writer.Text(*static_cast<const BSTR*>(value));
            return S_OK;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            marshaller.WriteInterface(writer, *static_cast<IUnknown* const*>(value), InterfaceIdOf(vt));
            return S_OK;
        case VT_VARIANT: {
            const auto& v = *static_cast<const VARIANT*>(value);
            // Checked before the tag is written, so a refused VARIANT adds no bytes of its own. A
            // VARIANT directly inside a VARIANT is refused, but an array of VARIANTs is allowed.
            if (!IsMarshallable(v.vt) || v.vt == VT_VARIANT) return DISP_E_BADVARTYPE;
            writer.U16(v.vt);
            // A VT_I4 of 7 thus takes six bytes: 03 00 for the tag, then 07 00 00 00.
            return WriteValue(writer, v.vt, FieldOf(v), marshaller);
        }
        default:
            return DISP_E_BADVARTYPE;
    }
}

void ReadValue(Reader& reader, VARTYPE vt, void* value, InterfaceMarshaller& marshaller, int depth) {
    // Stops a crafted or damaged message from exhausting the stack. An array's elements and a
    // VARIANT's content each go one level deeper, so an array held in a VARIANT uses two levels.
    if (depth > kMaxNesting) throw Malformed();
    if (vt & VT_ARRAY) {
        if (!IsMarshallable(vt)) throw Malformed();
        *static_cast<SAFEARRAY**>(value) = ReadArray(reader, vt & ~VT_ARRAY, marshaller, depth);
        return;
    }
    if (const std::size_t fixed = FixedSize(vt)) {
        reader.Raw(value, fixed);
        return;
    }
    switch (vt) {
        case VT_EMPTY:
        case VT_NULL:
            return;
        case VT_BSTR:
            *static_cast<BSTR*>(value) = reader.Text();
            return;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            *static_cast<IUnknown**>(value) = marshaller.ReadInterface(reader, InterfaceIdOf(vt));
            return;
        case VT_VARIANT: {
            auto& v = *static_cast<VARIANT*>(value);
            VariantInit(&v);
            const VARTYPE held = reader.U16();
            if (!IsMarshallable(held) || held == VT_VARIANT) throw Malformed();
            ReadValue(reader, held, FieldOf(v), marshaller, depth + 1);
            // Set only once the content is complete. If the read throws, the VARIANT is still
            // VT_EMPTY, so destroying an array around it does not free a half-read field.
            v.vt = held;
            return;
        }
        default:
            throw Malformed();
    }
}

// Pointers are nulled after release, so clearing the same value again does nothing. The value must
// be initialised, since a non-null pointer is taken as owned.
void ClearValue(VARTYPE vt, void* value) {
    if (vt == VT_VARIANT) {
        VariantClear(static_cast<VARIANT*>(value));
        return;
    }
    if (vt & VT_ARRAY) {
        auto*& array = *static_cast<SAFEARRAY**>(value);
        if (array) SafeArrayDestroy(array);
        array = nullptr;
        return;
    }
    switch (vt) {
        case VT_BSTR: {
            auto& text = *static_cast<BSTR*>(value);
            SysFreeString(text);
            text = nullptr;
            return;
        }
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            auto*& object = *static_cast<IUnknown**>(value);
            if (object) object->Release();
            object = nullptr;
            return;
        }
        default:
            if (const std::size_t fixed = FixedSize(vt)) std::memset(value, 0, fixed);
    }
}

// Writes the null mark whatever the object is: the pointer is dropped without an error, and the
// other end reads null.
void NoInterfaces::WriteInterface(Writer& writer, IUnknown*, REFIID) { writer.U8(0); }

IUnknown* NoInterfaces::ReadInterface(Reader& reader, REFIID) {
    if (reader.U8() != 0) throw Malformed();
    return nullptr;
}

}  // namespace mv::com::wire
