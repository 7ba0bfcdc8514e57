/*
 * Builds and edits one-dimensional arrays held in two heap allocations: a small block with the
 * element type and descriptor, and a separate data buffer. Access by index goes through IndexOf,
 * which turns a caller's index into an offset from the lower bound, and ElementAt, which turns
 * that offset into an address. An all-zero slot is a valid empty element; CopyElementInto and
 * ReleaseElements take and give up what BSTR, interface and VARIANT elements own. A nonzero lock
 * count blocks destroying and resizing, the two operations that free or move the buffer.
 */
#include "platform/com/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The element type lives just before the descriptor, where callers never look.
struct ArrayBlock {
    VARTYPE vt;
    SAFEARRAY array;
};

// Steps back from the descriptor to its enclosing block, so it is valid only for arrays that
// SafeArrayCreate allocated; a SAFEARRAY built by hand has no type in front of it.
ArrayBlock* BlockOf(SAFEARRAY* array) {
    return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(array) - offsetof(ArrayBlock, array));
}

ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_UI2: case VT_BOOL: return 2;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
        case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
        case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH | FADF_HAVEIID;
        case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN | FADF_HAVEIID;
        case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
        default: return FADF_HAVEVARTYPE;
    }
}

VARTYPE TypeOf(SAFEARRAY* array) { return BlockOf(array)->vt; }

// Does no range check; callers pass an offset already checked by IndexOf or bounded by the element
// count.
char* ElementAt(SAFEARRAY* array, ULONG index) {
    return static_cast<char*>(array->pvData) + std::size_t(index) * array->cbElements;
}

// Releases what elements [first, last) own.
void ReleaseElements(SAFEARRAY* array, ULONG first, ULONG last) {
    const VARTYPE vt = TypeOf(array);
    for (ULONG i = first; i < last; ++i) {
        char* element = ElementAt(array, i);
        switch (vt) {
            case VT_BSTR: {
                BSTR text;
                std::memcpy(&text, element, sizeof text);
                SysFreeString(text);
                break;
            }
            case VT_DISPATCH:
            case VT_UNKNOWN: {
                IUnknown* object;
                std::memcpy(&object, element, sizeof object);
                if (object) object->Release();
                break;
            }
            case VT_VARIANT:
                VariantClear(reinterpret_cast<VARIANT*>(element));
                break;
            default:
                return;
        }
        // Zeroing makes the slot a valid empty element again, so a second release of the same slot
        // does nothing.
        std::memset(element, 0, array->cbElements);
    }
}

// Copies one element into a slot that owns nothing yet.
HRESULT CopyElementInto(VARTYPE vt, const void* from, void* to, ULONG size) {
    switch (vt) {
        case VT_BSTR: {
            BSTR text;
            std::memcpy(&text, from, sizeof text);
            // Copying by byte length keeps embedded null characters and an odd number of bytes,
            // which a copy up to the terminator would lose.
            BSTR copy = text ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text)) : nullptr;
            if (text && !copy) return E_OUTOFMEMORY;
            std::memcpy(to, &copy, sizeof copy);
            return S_OK;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* object;
            std::memcpy(&object, from, sizeof object);
            if (object) object->AddRef();
            std::memcpy(to, &object, sizeof object);
            return S_OK;
        }
        case VT_VARIANT:
            // VariantCopy first clears its destination, so the slot has to be a valid empty
            // VARIANT before the call.
            VariantInit(static_cast<VARIANT*>(to));
            return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
        default:
            std::memcpy(to, from, size);
            return S_OK;
    }
}

HRESULT IndexOf(SAFEARRAY* array, const LONG* indices, ULONG* index) {
    if (!array || !indices) return E_INVALIDARG;
    const SAFEARRAYBOUND& bound = array->rgsabound[0];
    // The LONGLONG subtraction cannot overflow where a LONG one could, as with a large index and a
    // negative lower bound. With lower bound 5 and 3 elements, index 7 gives offset 2, while 4
    // gives -1 and 8 gives 3, both refused.
    const LONGLONG offset = LONGLONG(indices[0]) - bound.lLbound;
    if (offset < 0 || offset >= LONGLONG(bound.cElements)) return DISP_E_BADINDEX;
    *index = static_cast<ULONG>(offset);
    return S_OK;
}

}  // namespace

namespace {

// The upper bound (lower bound + elements - 1) must be a LONG too.
bool UpperBoundFits(const SAFEARRAYBOUND& bound) {
    // With a lower bound of 2147483647, one element ends exactly at the LONG maximum and fits,
    // while two do not.
    return bound.cElements == 0 ||
           LONGLONG(bound.lLbound) + LONGLONG(bound.cElements) - 1 <= std::numeric_limits<LONG>::max();
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) {
    if (cDims != 1 || !bounds) return nullptr;
    const ULONG size = ElementSize(vt);
    if (size == 0) return nullptr;
    // Keeps the byte count within a ULONG. At 8 bytes an element and a 32-bit ULONG, 536870911
    // elements pass and one more is refused.
    if (bounds[0].cElements > std::numeric_limits<ULONG>::max() / size) return nullptr;
    if (!UpperBoundFits(bounds[0])) return nullptr;
    auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block) return nullptr;
    block->vt = vt;
    SAFEARRAY* array = &block->array;
    array->cDims = 1;
    array->fFeatures = FeaturesOf(vt);
    array->cbElements = size;
    array->rgsabound[0] = bounds[0];
    // Zeroed memory is a valid empty element of every type (VT_EMPTY, null).
    array->pvData = std::calloc(bounds[0].cElements ? bounds[0].cElements : 1, size);
    if (!array->pvData) {
        std::free(block);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    ReleaseElements(array, 0, array->rgsabound[0].cElements);
    std::free(array->pvData);
    std::free(BlockOf(array));
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    SafeArrayLock(array);
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dimension != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// An empty array reports one less than its lower bound, so lower bound 0 gives -1 and a loop from
// lower to upper bound does not run.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dimension != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(LONGLONG(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    *vt = TypeOf(array);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    if (!value) return E_INVALIDARG;
    ULONG index = 0;
    const HRESULT hr = IndexOf(array, indices, &index);
    if (FAILED(hr)) return hr;
    const VARTYPE vt = TypeOf(array);
    // The caller's VARIANT may already own something. VariantCopy clears it first, whereas
    // CopyElementInto would overwrite it with VariantInit and leak the old content.
    if (vt == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(value), reinterpret_cast<VARIANT*>(ElementAt(array, index)));
    return CopyElementInto(vt, ElementAt(array, index), value, array->cbElements);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    ULONG index = 0;
    HRESULT hr = IndexOf(array, indices, &index);
    if (FAILED(hr)) return hr;
    const VARTYPE vt = TypeOf(array);
    char* slot = ElementAt(array, index);
    switch (vt) {
        case VT_BSTR: {
            // The value is the BSTR itself.
            BSTR text = static_cast<BSTR>(value);
            BSTR copy = text ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text)) : nullptr;
            // The copy is made before the old string is freed, so storing the string the slot
            // already holds works, and a failed allocation leaves the slot unchanged.
            if (text && !copy) return E_OUTOFMEMORY;
            ReleaseElements(array, index, index + 1);
            std::memcpy(slot, &copy, sizeof copy);
            return S_OK;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            // The value is the interface pointer itself.
            auto* object = static_cast<IUnknown*>(value);
            // AddRef comes before the release for the same reason: the slot may hold the last
            // reference to this very object.
            if (object) object->AddRef();
            ReleaseElements(array, index, index + 1);
            std::memcpy(slot, &object, sizeof object);
            return S_OK;
        }
        case VT_VARIANT:
            if (!value) return E_INVALIDARG;
            return VariantCopy(reinterpret_cast<VARIANT*>(slot), static_cast<VARIANT*>(value));
        default:
            if (!value) return E_INVALIDARG;
            std::memcpy(slot, value, array->cbElements);
            return S_OK;
    }
}

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (!copy) return E_INVALIDARG;
    *copy = nullptr;
    if (!source) return S_OK;
    const VARTYPE vt = TypeOf(source);
    SAFEARRAY* target = SafeArrayCreate(vt, source->cDims, source->rgsabound);
    if (!target) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
        const HRESULT hr = CopyElementInto(vt, ElementAt(source, i), ElementAt(target, i), source->cbElements);
        if (FAILED(hr)) {
            // Slots not reached yet are still zero, so the partial copy can be destroyed like a
            // full one.
            SafeArrayDestroy(target);
            return hr;
        }
    }
    *copy = target;
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    const ULONG oldCount = array->rgsabound[0].cElements;
    const ULONG newCount = bound->cElements;
    if (newCount > std::numeric_limits<ULONG>::max() / array->cbElements) return E_OUTOFMEMORY;
    if (!UpperBoundFits(*bound)) return E_INVALIDARG;
    // Cut-off elements must be released while they are still in the buffer. Going from 5 elements
    // to 3 releases offsets 3 and 4; should realloc then fail, those slots are zero and the old
    // bounds still describe the buffer.
    if (newCount < oldCount) ReleaseElements(array, newCount, oldCount);
    // realloc may move the data, which is why a locked array is refused above. A request for zero
    // bytes may return null, so at least one element is asked for.
    void* data = std::realloc(array->pvData, std::size_t(newCount ? newCount : 1) * array->cbElements);
    if (!data) return E_OUTOFMEMORY;
    array->pvData = data;
    if (newCount > oldCount) {
        std::memset(ElementAt(array, oldCount), 0, std::size_t(newCount - oldCount) * array->cbElements);
    }
    // The new bounds, lower bound included, are stored only after every step that can fail.
    array->rgsabound[0] = *bound;
    return S_OK;
}
