#pragma once
// Readable names of the HRESULTs that engine messages spell out.

#include <string>

#include "platform/win32/types.h"

namespace mv {

// The name from the table, or the value as "0x%lx" (lower-case hexadecimal,
// no leading zeros) when the table has none.
std::string HResultName(HRESULT value);

}  // namespace mv
