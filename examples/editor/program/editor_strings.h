#pragma once
// The editor's string table as Qt text.

#include <QString>

#include "platform/win32/types.h"

namespace mv::examples {

QString EditorString(UINT id);

}  // namespace mv::examples
