#pragma once
// Metadata of described interfaces: what a type library holds about each
// member (dispatch id, kind, vtable slot, parameters) plus a call thunk that
// reaches the vtable method with typed arguments. The tables are generated
// from the interface descriptions under interfaces/ and are constant data.

#include "platform/com/dispatch.h"
#include "platform/com/type_info.h"
#include "platform/com/variant.h"

namespace mv::atl {

enum class MemberKind : BYTE { kMethod, kPropertyGet, kPropertyPut, kPropertyPutRef };

// ParamInfo::flags bits.
inline constexpr BYTE kParamIn = 0x1;
inline constexpr BYTE kParamOut = 0x2;
inline constexpr BYTE kParamRetval = 0x4;

struct ParamInfo {
    const char* name;
    // The value's type; an [out] parameter is a pointer to it.
    VARTYPE type;
    BYTE flags;

    bool IsIn() const { return (flags & kParamIn) != 0; }
    bool IsOut() const { return (flags & kParamOut) != 0; }
    bool IsRetval() const { return (flags & kParamRetval) != 0; }
};

// Calls one vtable method. args[i] points at parameter i's value for [in]
// parameters and is the pointer itself for [out] and [in, out] ones.
using MemberCall = HRESULT (*)(IUnknown* self, void* const* args);

struct MemberInfo {
    const char* name;
    DISPID dispid;  // DISPID_UNKNOWN on interfaces that IDispatch does not reach
    MemberKind kind;
    UINT slot;
    const ParamInfo* params;
    UINT param_count;
    MemberCall call;

    // The parameters a caller passes: all but an [out, retval].
    UINT ArgumentCount() const {
        return (param_count > 0 && params[param_count - 1].IsRetval()) ? param_count - 1 : param_count;
    }
    const ParamInfo* Retval() const {
        return (param_count > 0 && params[param_count - 1].IsRetval()) ? &params[param_count - 1] : nullptr;
    }
};

struct TypeLibraryInfo;

struct InterfaceInfo {
    const char* name;
    const IID* iid;
    const char* base;  // "IUnknown", "IDispatch" or a described interface
    WORD type_flags;   // TYPEFLAG_* bits
    // Every member in slot order, inherited ones of described bases first.
    const MemberInfo* members;
    UINT member_count;
    UINT slot_count;  // vtable length, IUnknown's and IDispatch's slots included
    const char* help;  // may be null
    const TypeLibraryInfo* library;

    bool IsDual() const { return (type_flags & TYPEFLAG_FDUAL) != 0; }
    bool IsDispatchable() const { return (type_flags & TYPEFLAG_FDISPATCHABLE) != 0; }
    bool IsHidden() const { return (type_flags & TYPEFLAG_FHIDDEN) != 0; }
};

struct CoClassInfo {
    const char* name;
    const CLSID* clsid;
    WORD type_flags;
    const InterfaceInfo* const* interfaces;  // the default one first
    UINT interface_count;
    const char* help;  // may be null
};

struct TypeLibraryInfo {
    const char* name;
    const GUID* libid;
    WORD major_version;
    WORD minor_version;
    LCID lcid;
    const char* help;
    const InterfaceInfo* const* interfaces;
    UINT interface_count;
    const CoClassInfo* coclasses;
    UINT coclass_count;

    const InterfaceInfo* FindInterface(REFIID iid) const;
    const CoClassInfo* FindCoClass(REFCLSID clsid) const;
};

// Specialised by the generated <family>_dispatch.h for every described
// interface: static const InterfaceInfo info.
template <class Interface>
struct InterfaceMetadata;

// The member with this dispatch id and kind, or null.
const MemberInfo* FindMember(const InterfaceInfo& info, DISPID dispid, MemberKind kind);
// The first member whose name equals name without regard to ASCII case, or null.
const MemberInfo* FindMemberByName(const InterfaceInfo& info, const OLECHAR* name);

}  // namespace mv::atl
