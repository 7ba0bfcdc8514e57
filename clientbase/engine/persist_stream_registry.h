#pragma once
// An object's IPersistStream state kept as one binary registry value: the
// bytes the object saved of itself. A longer value (a whole memory block with
// room to spare) loads as well.

#include "clientbase/appbase/registry_interface.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::client {

// Loads the object from the value. A missing or unreadable value leaves the
// object as it was; one the object refuses is left to the object's own rule.
// Never throws.
void LoadPersistStreamFromRegistry(IDispatch* object, RegistryInterface& file, const char* valueName) noexcept;
// Saves the object into the value; throws the HRESULT of a failing step
// (E_OUTOFMEMORY when the memory block cannot be locked).
void SavePersistStreamToRegistry(IDispatch* object, RegistryInterface& file, const char* valueName);

}  // namespace mv::client
