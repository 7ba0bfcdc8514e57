/*
 * Closes the key still held at destruction; after Detach there is none.
 */
#include "clientbase/appbase/registry_interface_on_key.h"

namespace mv::client {

RegistryInterfaceOnKey::~RegistryInterfaceOnKey() {
    if (key_) RegCloseKey(key_);
}

}  // namespace mv::client
