#pragma once
// The preferences a look-up request reads, shared by the result entries it
// makes: they name their dictionary from it. The access object is only read
// (each accessor copies from the preferences' shared decoded record), so the
// holders share one without copying it.

#include <memory>

#include "engine/server/decore_prefs_access.h"

namespace mv {

using LookupResultContext = std::shared_ptr<const DecorePrefsAccess>;

}  // namespace mv
