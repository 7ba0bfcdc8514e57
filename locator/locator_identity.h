#pragma once
// What makes one product line's engine locator: where its engines are listed
// and the identities it registers under. The server library of a line is
// built with MV_LOCATOR_LINE_IDENTITY naming that line's header
// (lines/<line>_locator_identity.h), which defines kLineIdentity.

#include "platform/win32/registry.h"

namespace mv::locator {

struct LocatorIdentity {
    HKEY engineListRoot;
    const char16_t* engineListPath;  // below the root, '\' between keys
};

}  // namespace mv::locator
