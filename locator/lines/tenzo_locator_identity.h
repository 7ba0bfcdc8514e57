#pragma once
// The multilingual line's engine locator ("TZTranslationEngineLocator.Locator"),
// over the engine list that TenzoEngine's registration writes.

#include "locator/locator_identity.h"

namespace mv::locator {

inline const LocatorIdentity kLineIdentity{HKEY_LOCAL_MACHINE, u"Software\\Merovance\\TenzoMulti\\TranslationEngines"};

}  // namespace mv::locator
