#pragma once
// The dictionary browsing layer the engine hands browsing managers out of.
// The layer installs itself; until it does, the engine's browsing finder
// answers E_NOTIMPL.

#include "engine/base/dictionary_browsing_services.h"

namespace mv {

// Installs the process's browsing services (not owned; null removes them).
void SetDictionaryBrowsingServices(DictionaryBrowsingServices* services);
DictionaryBrowsingServices* CurrentDictionaryBrowsingServices();

}  // namespace mv
