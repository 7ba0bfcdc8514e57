#pragma once
// The browser's texts from its string table.

#include <QString>

#include "platform/win32/types.h"

namespace mv::examples {

QString BrowserString(UINT id);

}  // namespace mv::examples
