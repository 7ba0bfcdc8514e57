/*
 * Carries out late-bound calls from tables that describe an interface. A name is first resolved to
 * a member id; the call then picks a member by id and flags, works out which caller argument feeds
 * which parameter, binds each into a slot and passes the array of addresses to the member's call.
 * Slots clear what they own when they go out of scope, so an early return needs no cleanup of its
 * own. After a successful call, ownership of written-back values and of the result moves from the
 * slots to the caller.
 */
#include "platform/atl/dispatch/dispatch_from_metadata.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace mv::atl {

namespace {

// The storage of one parameter for the duration of a call.
struct ArgumentSlot {
    VARIANT value{};             // converted [in] value, or local storage of an out value
    bool owned = false;          // value holds something to clear afterwards
    VARIANT* write_back = nullptr;  // a by-reference VARIANT that receives value after the call
    void* address = nullptr;     // what the call receives (see MemberCall)

    ArgumentSlot() { VariantInit(&value); }
    // A copy would clear the same string or object twice, and its address could still point into
    // the first slot's value.
    ArgumentSlot(const ArgumentSlot&) = delete;
    ArgumentSlot& operator=(const ArgumentSlot&) = delete;
    ~ArgumentSlot() {
        if (owned) VariantClear(&value);
    }
};

// Where a value of this type lives inside a VARIANT.
void* ValueAddress(VARIANT& v, VARTYPE type) {
    switch (type) {
        case VT_BSTR: return &v.bstrVal;
        case VT_I2: return &v.iVal;
        case VT_I4: return &v.lVal;
        case VT_UI4: return &v.ulVal;
        case VT_INT: return &v.intVal;
        case VT_UINT: return &v.uintVal;
        case VT_R4: return &v.fltVal;
        case VT_R8: return &v.dblVal;
        case VT_BOOL: return &v.boolVal;
        case VT_UNKNOWN: return &v.punkVal;
        case VT_DISPATCH: return &v.pdispVal;
        // A declared VARIANT is passed whole, because the callee needs its type tag as well as its
        // data.
        case VT_VARIANT: return &v;
        default: return nullptr;
    }
}

// Types of the same width and meaning that a by-reference argument may carry.
bool SameStorage(VARTYPE declared, VARTYPE passed) {
    if (declared == passed) return true;
    auto both = [&](VARTYPE a, VARTYPE b) {
        return (declared == a && passed == b) || (declared == b && passed == a);
    };
    // These pairs are both 32 bits wide, so the callee can write straight through the caller's
    // pointer without a conversion.
    return both(VT_INT, VT_I4) || both(VT_UINT, VT_UI4);
}

bool IsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// Converts arg into slot.value as the declared type; the slot owns the result.
HRESULT ConvertInto(const VARIANT& arg, VARTYPE type, ArgumentSlot& slot) {
    if (type == VT_VARIANT) {
        slot.owned = true;
        return VariantCopy(&slot.value, &arg);
    }
    // An empty argument stands for a null object pointer. The slot stays unowned because there is
    // nothing to release.
    if ((type == VT_UNKNOWN || type == VT_DISPATCH) && arg.vt == VT_EMPTY) {
        slot.value.vt = type;
        slot.value.punkVal = nullptr;
        return S_OK;
    }
    const HRESULT hr = VariantChangeType(&slot.value, &arg, 0, type);
    if (FAILED(hr)) {
        // Leaves the slot empty and unowned. Every conversion failure gets the same code, so a
        // VT_I4 of 70000 for a VT_I2 parameter is reported as a type mismatch, not as an overflow.
        VariantInit(&slot.value);
        return DISP_E_TYPEMISMATCH;
    }
    slot.owned = true;
    return S_OK;
}

HRESULT BindIn(VARIANT* arg, const ParamInfo& param, ArgumentSlot& slot) {
    // Unwraps one level first, so that the checks below see the caller's inner value and not the
    // reference to it.
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) arg = arg->pvarVal;
    if (IsMissing(*arg)) return DISP_E_PARAMNOTOPTIONAL;
    if (arg->vt & VT_BYREF) {
        // A reference to a plain value: read what it points at.
        VARIANT pointed;
        VariantInit(&pointed);
        if (FAILED(VariantCopyInd(&pointed, arg))) return DISP_E_TYPEMISMATCH;
        const HRESULT hr = ConvertInto(pointed, param.type, slot);
        // The converted value is independent of this temporary copy, which is cleared before the
        // result is tested so that both paths free it.
        VariantClear(&pointed);
        if (FAILED(hr)) return hr;
    } else if (param.type == VT_VARIANT) {
        // Passed as it is: the callee borrows the caller's value.
        slot.address = arg;
        return S_OK;
    } else if (arg->vt == param.type) {
        slot.value = *arg;  // borrowed, not owned
    } else {
        const HRESULT hr = ConvertInto(*arg, param.type, slot);
        if (FAILED(hr)) return hr;
    }
    slot.address = ValueAddress(slot.value, param.type);
    return S_OK;
}

// The callee needs somewhere to write. Matching by-reference storage is used directly, for example
// VT_BYREF | VT_I4 for a declared VT_INT. A by-reference VARIANT goes through the slot and is
// filled after the call. An argument passed by value has nowhere to receive the result and is
// refused.
HRESULT BindOut(VARIANT* arg, const ParamInfo& param, ArgumentSlot& slot) {
    const bool in_out = param.IsIn();
    if ((arg->vt & VT_BYREF) && SameStorage(param.type, arg->vt & ~VT_BYREF) && arg->byref) {
        // A pure out parameter is overwritten without being read, so its old content is released
        // here. An in/out value must survive for the callee to read.
        if (param.type == VT_VARIANT && !in_out) VariantClear(arg->pvarVal);
        slot.address = arg->byref;
        return S_OK;
    }
    if (arg->vt == (VT_BYREF | VT_VARIANT) && arg->pvarVal) {
        // The caller's VARIANT receives the value in the declared type.
        VARIANT* target = arg->pvarVal;
        if (in_out) {
            if (IsMissing(*target)) return DISP_E_PARAMNOTOPTIONAL;
            const HRESULT hr = ConvertInto(*target, param.type, slot);
            if (FAILED(hr)) return hr;
        } else {
            // The callee fills only the data member, so the type tag is set beforehand. Owning the
            // slot now means that a value written by a call that then fails is still cleared.
            slot.value.vt = param.type;
            slot.owned = true;
        }
        slot.write_back = target;
        slot.address = ValueAddress(slot.value, param.type);
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

const MemberInfo* SelectMember(const InterfaceInfo& info, DISPID id, WORD flags) {
    if (flags & DISPATCH_PROPERTYPUTREF) {
        if (auto* m = FindMember(info, id, MemberKind::kPropertyPutRef)) return m;
    }
    if (flags & DISPATCH_PROPERTYPUT) {
        if (auto* m = FindMember(info, id, MemberKind::kPropertyPut)) return m;
    }
    // A put request stops here; it must not fall through and run a method or a getter with the
    // same id.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return nullptr;
    // Callers may set the method and get flags together; a method then wins over a getter.
    if (flags & DISPATCH_METHOD) {
        if (auto* m = FindMember(info, id, MemberKind::kMethod)) return m;
    }
    if (flags & DISPATCH_PROPERTYGET) {
        if (auto* m = FindMember(info, id, MemberKind::kPropertyGet)) return m;
    }
    return nullptr;
}

void SetArgumentError(UINT* argumentError, UINT index) {
    if (argumentError) *argumentError = index;
}

// Fills exception from the thread's error info when the object says it sets
// error info for this interface.
void FillException(EXCEPINFO* exception, HRESULT failure, IUnknown* self, const InterfaceInfo& info) {
    std::memset(exception, 0, sizeof(*exception));
    exception->scode = failure;
    ComPtr<ISupportErrorInfo> support;
    // Error info belongs to the thread and may stem from an unrelated call, so it is used only if
    // the object vouches for this interface. Otherwise the exception carries just the failure
    // code.
    if (FAILED(self->QueryInterface(support.ReleaseAndGetAddressOf())) || !support ||
        support->InterfaceSupportsErrorInfo(*info.iid) != S_OK) {
        return;
    }
    ComPtr<IErrorInfo> error;
    if (GetErrorInfo(0, error.ReleaseAndGetAddressOf()) != S_OK || !error) return;
    error->GetDescription(&exception->bstrDescription);
    error->GetSource(&exception->bstrSource);
    error->GetHelpFile(&exception->bstrHelpFile);
    error->GetHelpContext(&exception->dwHelpContext);
}

bool NameEquals(const char* ascii, const OLECHAR* name) {
    if (!name) return false;
    // Folds only A to Z; other characters must match exactly.
    auto fold = [](char16_t c) -> char16_t { return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c; };
    for (; *ascii && *name; ++ascii, ++name) {
        if (fold(static_cast<unsigned char>(*ascii)) != fold(*name)) return false;
    }
    // Both names must end together, so "Item" does not match "Items".
    return *ascii == 0 && *name == 0;
}

}  // namespace

const InterfaceInfo* TypeLibraryInfo::FindInterface(REFIID iid) const {
    for (UINT i = 0; i < interface_count; ++i) {
        if (*interfaces[i]->iid == iid) return interfaces[i];
    }
    return nullptr;
}

const CoClassInfo* TypeLibraryInfo::FindCoClass(REFCLSID clsid) const {
    for (UINT i = 0; i < coclass_count; ++i) {
        if (*coclasses[i].clsid == clsid) return &coclasses[i];
    }
    return nullptr;
}

const MemberInfo* FindMember(const InterfaceInfo& info, DISPID dispid, MemberKind kind) {
    // This id is the answer for an unknown name, so it must never select a member.
    if (dispid == DISPID_UNKNOWN) return nullptr;
    for (UINT i = 0; i < info.member_count; ++i) {
        const MemberInfo& m = info.members[i];
        // The accessors of a property share one id, and only the kind tells them apart.
        if (m.dispid == dispid && m.kind == kind) return &m;
    }
    return nullptr;
}

const MemberInfo* FindMemberByName(const InterfaceInfo& info, const OLECHAR* name) {
    for (UINT i = 0; i < info.member_count; ++i) {
        if (NameEquals(info.members[i].name, name)) return &info.members[i];
    }
    return nullptr;
}

HRESULT IdsOfNamesFromMetadata(const InterfaceInfo& info, REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (count == 0) return S_OK;
    if (!names || !ids) return E_INVALIDARG;
    // Filled before the lookup, so a failed member name leaves every entry unknown.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const MemberInfo* member = info.IsDispatchable() ? FindMemberByName(info, names[0]) : nullptr;
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispid;
    HRESULT hr = S_OK;
    for (UINT n = 1; n < count; ++n) {
        // Accessors of one property share the name; any of them may declare the parameter.
        for (UINT m = 0; m < info.member_count && ids[n] == DISPID_UNKNOWN; ++m) {
            const MemberInfo& candidate = info.members[m];
            if (candidate.dispid != member->dispid) continue;
            for (UINT p = 0; p < candidate.ArgumentCount(); ++p) {
                if (NameEquals(candidate.params[p].name, names[n])) {
                    ids[n] = static_cast<DISPID>(p);
                    break;
                }
            }
        }
        // The loop goes on after a miss. If "y" is the second parameter, the names Move, y, zz
        // give Move's id, 1 and DISPID_UNKNOWN, together with the error.
        if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

namespace {

HRESULT Invoke(const InterfaceInfo& info, IUnknown* self, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params,
               VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
    if (!info.IsDispatchable()) return DISP_E_MEMBERNOTFOUND;

    const MemberInfo* member = SelectMember(info, id, flags);
    if (!member) return DISP_E_MEMBERNOTFOUND;
    const UINT expected = member->ArgumentCount();
    if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
    const bool is_put = member->kind == MemberKind::kPropertyPut || member->kind == MemberKind::kPropertyPutRef;

    // Which entry of rgvarg is parameter p: named ones first, then the
    // positional ones in reverse order.
    std::vector<int> source(expected, -1);
    const UINT named = params->cNamedArgs;
    const UINT positional = params->cArgs - named;
    // With three arguments, one of them named, rgvarg[2] feeds parameter 0 and rgvarg[1] feeds
    // parameter 1; the named one in rgvarg[0] must then name parameter 2.
    for (UINT p = 0; p < positional; ++p) source[p] = static_cast<int>(params->cArgs - 1 - p);
    bool value_named = false;
    for (UINT k = 0; k < named; ++k) {
        DISPID target = params->rgdispidNamedArgs[k];
        if (target == DISPID_PROPERTYPUT && is_put) {
            // The new value of a property is its last parameter, after any index parameters.
            target = static_cast<DISPID>(expected - 1);
            value_named = true;
        }
        // Range is tested before source is indexed. Refusing a parameter that is already taken,
        // with the argument count equal to the parameter count, ensures that no entry is still -1
        // when the binding loop reads it.
        if (target < 0 || static_cast<UINT>(target) >= expected || source[target] != -1) {
            SetArgumentError(argumentError, k);
            return DISP_E_PARAMNOTFOUND;
        }
        source[target] = static_cast<int>(k);
    }
    if (is_put && !value_named) return DISP_E_PARAMNOTFOUND;

    // Sized once and never grown, because addresses will hold pointers into these slots. A return
    // value takes the entry after the last argument.
    std::vector<ArgumentSlot> slots(member->param_count);
    std::vector<void*> addresses(member->param_count, nullptr);
    for (UINT p = 0; p < expected; ++p) {
        const ParamInfo& param = member->params[p];
        VARIANT* arg = &params->rgvarg[source[p]];
        const HRESULT hr = param.IsOut() ? BindOut(arg, param, slots[p]) : BindIn(arg, param, slots[p]);
        if (FAILED(hr)) {
            SetArgumentError(argumentError, static_cast<UINT>(source[p]));
            return hr;
        }
        addresses[p] = slots[p].address;
    }
    const ParamInfo* retval = member->Retval();
    if (retval) {
        ArgumentSlot& slot = slots[expected];
        slot.value.vt = retval->type == VT_VARIANT ? static_cast<VARTYPE>(VT_EMPTY) : retval->type;
        // The slot owns the return value until it is handed over, so it is cleared if the call
        // fails or the caller passed no result.
        slot.owned = true;
        slot.address = ValueAddress(slot.value, retval->type);
        addresses[expected] = slot.address;
    }

    // Reached only when all arguments are bound; earlier failures leave the caller's result
    // untouched.
    if (result) VariantInit(result);
    const HRESULT hr = member->call(self, addresses.data());
    if (FAILED(hr)) {
        if (exception) {
            FillException(exception, hr, self, info);
            return DISP_E_EXCEPTION;
        }
        // Values held for write-back are dropped with their slots, so those caller VARIANTs keep
        // their old content after a failure.
        return hr;
    }

    for (UINT p = 0; p < expected; ++p) {
        ArgumentSlot& slot = slots[p];
        if (!slot.write_back) continue;
        // The target's old value is released first, then the new one is moved in bitwise. Dropping
        // ownership below keeps the slot from freeing what the caller now holds.
        VariantClear(slot.write_back);
        *slot.write_back = slot.value;
        slot.owned = false;
    }
    if (retval && result) {
        *result = slots[expected].value;
        slots[expected].owned = false;
    }
    // Returns the method's own code, so a success other than S_OK, such as S_FALSE, reaches the
    // caller.
    return hr;
}

}  // namespace

HRESULT InvokeFromMetadata(const InterfaceInfo& info, IUnknown* self, DISPID member, REFIID riid, WORD flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    // The argument vectors can run out of memory, and a COM caller expects an HRESULT for that,
    // not a C++ exception.
    try {
        return Invoke(info, self, member, riid, flags, params, result, exception, argumentError);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace mv::atl
