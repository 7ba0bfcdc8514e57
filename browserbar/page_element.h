#pragma once
// The page's objects (elements, their collections, events) as the bar
// reaches them: late bound, by member name through IDispatch, the way a
// page's script sees them. Failures are thrown as HRESULTs.

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace mv::browserbar {

Variant GetMember(IDispatch* object, const char16_t* name);
void PutMember(IDispatch* object, const char16_t* name, const Variant& value);
Variant CallMember(IDispatch* object, const char16_t* name, const Variant* argument = nullptr);

// A member read as text (empty for a null or empty value), as a number, as an object.
std::u16string TextMember(IDispatch* object, const char16_t* name);
long NumberMember(IDispatch* object, const char16_t* name);
ComPtr<IDispatch> ObjectMember(IDispatch* object, const char16_t* name);

}  // namespace mv::browserbar
