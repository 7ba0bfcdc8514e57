/*
 * Turns late-bound calls into text and scripted answers, and publishes the answering object in the
 * registry so that it can be created by ProgID. A caller resolves a member name to an id with
 * GetIDsOfNames and passes that id to Invoke, which records the call before it runs the member's
 * script. ProgIdRegistration serves one live object from the running process through a class
 * factory, while RegisterInprocClass writes only the registry keys that lead COM to a library.
 */
#include "officeaddins/common/tests/recording_dispatch.h"

#include "officeaddins/common/panel_command.h"
#include "officeaddins/common/tests/recording_components.h"

#include <fstream>
#include <memory>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::officeaddins::testing {

namespace {

// By-reference arguments are written bare and by-value ones get a suffix, so a test expecting
// "SetStep(1)" fails if the client passes the 1 by value. Types not handled here become "?".
std::string Describe(const VARIANT* v) {
    const VARTYPE type = V_VT(v);
    if (type == (VT_BYREF | VT_BSTR))
        return "\"" + ToNarrow(StringArgument(v), CP_UTF8) + "\"";
    if (type == (VT_BYREF | VT_I2)) return std::to_string(*v->piVal);
    if (type == (VT_BYREF | VT_I4)) return std::to_string(*v->plVal);
    if (type == VT_BSTR) return "\"" + ToNarrow(StringArgument(v), CP_UTF8) + "\" (by value)";
    if (type == VT_I2) return std::to_string(v->iVal) + " (by value)";
    if (type == VT_I4) return std::to_string(v->lVal) + " (by value)";
    return "?";
}

// Hands the same object to each creation, so a test can script and inspect the very instance its
// client uses. The count is shared with the registration that reports it.
class InstanceFactory final : public ComObject<IClassFactory> {
public:
    InstanceFactory(ComPtr<RecordingDispatch> object, std::shared_ptr<int> count)
        : object_(std::move(object)), count_(std::move(count)) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        ++*count_;
        return object_->QueryInterface(riid, out);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ComPtr<RecordingDispatch> object_;
    std::shared_ptr<int> count_;
};

}  // namespace

std::u16string StringArgument(const VARIANT* argument) {
    // Anything but VT_BSTR is read as a pointer to a BSTR, so callers must know the type
    // beforehand. A null BSTR becomes an empty string.
    BSTR text = V_VT(argument) == VT_BSTR ? argument->bstrVal : *argument->pbstrVal;
    return text ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

void RecordingDispatch::Returns(const std::u16string& member, Variant result) {
    scripts[member] = [result](std::vector<VARIANT*>&) { return Answer{S_OK, result}; };
}

void RecordingDispatch::Fails(const std::u16string& member, HRESULT hr) {
    scripts[member] = [hr](std::vector<VARIANT*>&) { return Answer{hr, Variant()}; };
}

std::vector<std::string> RecordingDispatch::Names() const {
    std::vector<std::string> names;
    // Invoke puts "(" after the name, so cutting there leaves the bare name.
    for (const std::string& call : calls) names.push_back(call.substr(0, call.find('(')));
    return names;
}

HRESULT RecordingDispatch::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT RecordingDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count != 1) return DISP_E_UNKNOWNNAME;
    const std::u16string name(names[0]);
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == name) {
            ids[0] = static_cast<DISPID>(i + 1);
            return S_OK;
        }
    }
    // An unknown name gets the next id instead of an error, so a misspelt member shows up in the
    // recorded calls. The first name gets 1, the second 2.
    ids_.push_back(name);
    ids[0] = static_cast<DISPID>(ids_.size());
    return S_OK;
}

HRESULT RecordingDispatch::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                  UINT*) {
    if (member < 1 || static_cast<std::size_t>(member) > ids_.size()) return DISP_E_MEMBERNOTFOUND;
    const std::u16string& name = ids_[member - 1];
    std::vector<VARIANT*> arguments;
    // COM passes arguments last to first: for SetRange(0, 36), rgvarg[0] holds 36. Walking
    // backwards restores the caller's order.
    for (UINT i = params ? params->cArgs : 0; i > 0; --i) arguments.push_back(&params->rgvarg[i - 1]);
    std::string call = ToNarrow(name, CP_UTF8) + "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) call += (i ? ", " : "") + Describe(arguments[i]);
    // Recorded before the script runs, so failing calls are listed too and the text shows
    // arguments before a script changes them.
    calls.push_back(call + ")");
    if (!callFile.empty()) {
        // Opened and closed within the call, so the line is in the file even if the process is
        // killed later.
        std::ofstream out(callFile, std::ios::app | std::ios::binary);
        out << calls.back() << "\n";
    }
    auto script = scripts.find(name);
    if (script == scripts.end()) return S_OK;
    Answer answer = script->second(arguments);
    // A failure leaves the caller's result untouched.
    if (SUCCEEDED(answer.hr) && result) answer.result.Detach(result);
    return answer.hr;
}

void WriteProgIdClass(const std::u16string& progId, REFCLSID clsid) {
    // A GUID in braces takes 38 characters plus the terminator, which fits in 40.
    OLECHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    const std::string clsidText = ToNarrow(std::u16string_view(text), CP_UTF8);
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (ToNarrow(progId, CP_UTF8) + "\\CLSID").c_str(), 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                   static_cast<DWORD>(clsidText.size() + 1));
    RegCloseKey(key);
}

// A new class id for each registration keeps several of them apart in one process. The ProgID key
// and the class object must carry the same id, or creation would not reach the factory.
ProgIdRegistration::ProgIdRegistration(const std::u16string& progId, ComPtr<RecordingDispatch> object)
    : count_(std::make_shared<int>(0)) {
    GUID clsid{};
    CoCreateGuid(&clsid);
    WriteProgIdClass(progId, clsid);
    ComPtr<IClassFactory> factory(new InstanceFactory(std::move(object), count_));
    CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                          &cookie_);
}

// Ends the serving only; the ProgID key stays in the registry.
ProgIdRegistration::~ProgIdRegistration() { CoRevokeClassObject(cookie_); }

int ProgIdRegistration::created() const { return *count_; }

namespace {

void WriteDefault(const std::string& path, const std::string& value) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

std::string ClassText(REFCLSID clsid) {
    OLECHAR text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return ToNarrow(std::u16string_view(text), CP_UTF8);
}

}  // namespace

void RegisterInprocClass(REFCLSID clsid, const std::u16string& progId, const std::string& library) {
    const std::string text = ClassText(clsid);
    // Activation goes from the ProgID to the class id and from there to the library path, so both
    // keys are needed.
    WriteDefault("CLSID\\" + text + "\\InprocServer32", library);
    WriteDefault(ToNarrow(progId, CP_UTF8) + "\\CLSID", text);
}

void RegisterRecordingComponents(const std::string& library) {
    RegisterInprocClass(kRecordingUtilityClass, std::u16string(kButtonUtility), library);
    RegisterInprocClass(kRecordingPanelClass, kRecordingPanelProgId, library);
}

}  // namespace mv::officeaddins::testing
