#pragma once
// The error box of a failed COM call: the call's error text in a
// system-modal box without owner, through the process's applet reporter.

#include <string>

#include "platform/com/unknown.h"

namespace mv::examples {

void ComErrorBox(IUnknown* object, const IID* iid, HRESULT result, const std::string& operation);

}  // namespace mv::examples
