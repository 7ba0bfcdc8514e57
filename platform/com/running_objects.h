#pragma once
// The running object table: objects offered under a moniker name to every
// process of the user. An entry lives in the process that registers it; the
// user's other processes find it through the shared table and get a proxy
// (remote/running_table.cpp), and the entries of a process that ended
// disappear. GetActiveObject and its siblings use the name "!{CLSID}".

#include <string>

#include "platform/com/unknown.h"

inline constexpr DWORD ACTIVEOBJECT_STRONG = 0x0;
inline constexpr DWORD ACTIVEOBJECT_WEAK = 0x1;

inline constexpr HRESULT MK_S_MONIKERALREADYREGISTERED = 0x000401E7;

// A strong entry holds a reference until revoked; a weak one holds none, so
// its owner must revoke it before the object goes. A second entry for the
// same class succeeds with MK_S_MONIKERALREADYREGISTERED, and the first one
// keeps answering.
HRESULT RegisterActiveObject(IUnknown* object, REFCLSID clsid, DWORD flags, DWORD* registration);
// E_INVALIDARG for an unknown registration.
HRESULT RevokeActiveObject(DWORD registration, void* reserved);
// MK_E_UNAVAILABLE when no object of the class is registered.
HRESULT GetActiveObject(REFCLSID clsid, void* reserved, IUnknown** object);

namespace mv::com {

// The same by moniker name (UTF-8). Registrations of both kinds share one
// numbering and are revoked with RevokeActiveObject.
HRESULT RegisterRunningObject(const std::string& name, IUnknown* object, DWORD flags, DWORD* registration);
HRESULT GetRunningObject(const std::string& name, IUnknown** object);
// The name under which a class's active object is registered.
std::string ActiveObjectName(REFCLSID clsid);

// An object this process registered under the name, for a caller of
// another process; MK_E_UNAVAILABLE when there is none.
HRESULT LocalRunningObject(const std::string& name, IUnknown** object);

}  // namespace mv::com
