#pragma once
// The running object table: objects a process offers by class id to anyone
// who asks with GetActiveObject. Entries live in the process that registers
// them, which in this layer is the process of every caller.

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
