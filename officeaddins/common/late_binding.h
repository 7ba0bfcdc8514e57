#pragma once
// Calling an outside component's member by name through IDispatch, with
// every argument passed by reference as the add-ins' components expect.
// Strings the callee changed come back into the caller's variables.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace mv::officeaddins {

class ByRefCall {
public:
    ByRefCall() = default;
    ByRefCall(const ByRefCall&) = delete;
    ByRefCall& operator=(const ByRefCall&) = delete;
    ~ByRefCall();

    // Arguments in the member's order, first to last.
    ByRefCall& String(std::u16string& text);
    ByRefCall& Int16(std::int16_t& value);
    ByRefCall& Int32(std::int32_t& value);

    // GetIDsOfNames then Invoke as a method; the result (may be null) is
    // what the member returned. The arguments' values are written back.
    HRESULT Invoke(IDispatch* object, std::u16string_view member, VARIANT* result = nullptr);

private:
    struct StringSlot {
        std::u16string* target;
        BSTR text;
    };
    std::deque<StringSlot> strings_;
    std::vector<VARIANT> arguments_;
};

// Creates an outside component by ProgID for calls by name; null when it
// cannot be created. A component in another process answers names only
// through a described interface, so the first that it has of the add-ins'
// outside components' interfaces is taken; one without any is called as it is.
ComPtr<IDispatch> CreateNamedComponent(const std::u16string& progId);

// The member's result as a 32-bit integer; false when it cannot be one.
bool ResultToInt32(const VARIANT& result, std::int32_t& value);
// The member's result as text; false when it cannot be text.
bool ResultToString(const VARIANT& result, std::u16string& text);

}  // namespace mv::officeaddins
