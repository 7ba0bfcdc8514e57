#pragma once
// Hands a touch record to the touch window "PiloTouch.Application" through
// its applet interface, Command(0, record).

#include <string>

#include "platform/win32/types.h"

namespace mv::touch::sender {

// The record in code page 932; the result of the call (a failure when the
// window cannot be reached).
HRESULT SendTouchRecord(const std::string& record);

}  // namespace mv::touch::sender
