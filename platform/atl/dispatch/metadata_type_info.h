#pragma once
// Type information served from interface metadata: what IDispatch::GetTypeInfo
// hands out, and the type library object that registration reads.

#include "platform/atl/dispatch/interface_info.h"

namespace mv::atl {

// A new ITypeInfo describing the interface (TKIND_DISPATCH for dual and
// dispatch interfaces, TKIND_INTERFACE for IUnknown-based ones).
HRESULT CreateInterfaceTypeInfo(const InterfaceInfo& info, ITypeInfo** typeInfo);
// A new ITypeInfo describing a class (TKIND_COCLASS).
HRESULT CreateCoClassTypeInfo(const CoClassInfo& info, const TypeLibraryInfo* library, ITypeInfo** typeInfo);
// A new ITypeLib over a library's metadata: its interfaces first, then its classes.
HRESULT CreateTypeLib(const TypeLibraryInfo& library, ITypeLib** typeLib);

}  // namespace mv::atl
