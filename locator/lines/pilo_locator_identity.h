#pragma once
// The add-in line's engine locator ("TenzoEngineLocator.Locator"), over the
// TenzoTransEngines list that PiloEngine's registration writes.

#include "locator/locator_identity.h"

namespace mv::locator {

inline const LocatorIdentity kLineIdentity{HKEY_LOCAL_MACHINE, u"Software\\TenzoTransEngines"};

}  // namespace mv::locator
