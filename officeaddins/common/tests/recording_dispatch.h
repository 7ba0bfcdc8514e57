#pragma once
// A late-bound component for the add-ins' tests: every call is recorded with
// its arguments as text, and a script per member decides what it returns or
// that it fails. Registered under a ProgID of the test's own registry.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace mv::officeaddins::testing {

class RecordingDispatch final : public ComObject<IDispatch> {
public:
    // A member's answer: the result to hand back, or a failure.
    struct Answer {
        HRESULT hr = S_OK;
        Variant result;
    };
    // Arguments arrive first to last, as the VARIANTs the caller passed.
    using Script = std::function<Answer(std::vector<VARIANT*>& arguments)>;

    // "Name(arg, arg)" with strings quoted, in call order.
    std::vector<std::string> calls;
    std::map<std::u16string, Script> scripts;
    // When set, every call is also appended to this file as a line (for
    // components that live in another process, such as an office).
    std::string callFile;

    // Members answer S_OK and no result unless scripted.
    void Returns(const std::u16string& member, Variant result);
    void Fails(const std::u16string& member, HRESULT hr = DISP_E_EXCEPTION);
    // Just the names, in call order.
    std::vector<std::string> Names() const;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override;

private:
    std::vector<std::u16string> ids_;  // DISPID = index + 1
};

// Serves `object` to every creation by `progId` while it lives.
class ProgIdRegistration {
public:
    ProgIdRegistration(const std::u16string& progId, ComPtr<RecordingDispatch> object);
    ~ProgIdRegistration();
    ProgIdRegistration(const ProgIdRegistration&) = delete;
    ProgIdRegistration& operator=(const ProgIdRegistration&) = delete;

    // How many objects were handed out.
    int created() const;

private:
    DWORD cookie_ = 0;
    std::shared_ptr<int> count_;
};

// The class served by the in-process server `library`, and `progId` naming it.
void RegisterInprocClass(REFCLSID clsid, const std::u16string& progId, const std::string& library);

// HKCR\<progId>\CLSID naming the class.
void WriteProgIdClass(const std::u16string& progId, REFCLSID clsid);

// The text of a string argument passed by reference.
std::u16string StringArgument(const VARIANT* argument);

}  // namespace mv::officeaddins::testing
