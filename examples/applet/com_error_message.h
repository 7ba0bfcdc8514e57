#pragma once
// The message text of a failed COM call, as the add-in line's programs show it.

#include <string>

#include "platform/com/unknown.h"

namespace mv::applet {

// Up to three pieces, each ending in "\n": "[source] description" from the
// thread's error object when `object` supports error info for `iid`; the
// system's text of `result` (or "IDispatch error #n" / "Unknown error 0x…"
// when the system has none) unless it is 0; the operation name.
void FormatComErrorMessage(IUnknown* object, const IID* iid, HRESULT result, const std::string& operation,
                           std::string& message);

// The system text of a code as the COM support library gives it.
std::string ComErrorText(HRESULT result);

}  // namespace mv::applet
