/*
 * Creates components by ProgID and calls their members by name with arguments passed by reference.
 * A ByRefCall collects pointers to the caller's variables, Invoke sends them, and changed strings
 * are then copied back. Integers need no copying because the callee writes straight into them. The
 * variables must therefore outlive the call object's use, and each call needs a fresh object,
 * since arguments are never cleared.
 */
#include "officeaddins/common/late_binding.h"

#include <algorithm>

#include "interfaces/addinbtnutil.h"
#include "interfaces/applet.h"
#include "interfaces/transwindow.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv::officeaddins {

ComPtr<IDispatch> CreateNamedComponent(const std::u16string& progId) {
    ComPtr<IDispatch> object;
    // A creation that reports success but yields no object also counts as failed.
    if (progId.empty() || FAILED(CreateInstance(progId, CLSCTX_SERVER, &object)) || !object) return {};
    for (const IID* described : {&IID_ITransWindow, &IID_IAddinBtnUtil, &IID_IAppletInterface2}) {
        ComPtr<IUnknown> face;
        if (SUCCEEDED(object->QueryInterface(*described, face.ReleaseAndGetVoidAddressOf())) && face)
            // Each of them is a dual interface: the face is an IDispatch answering names.
            return ComPtr<IDispatch>(static_cast<IDispatch*>(face.Get()));
    }
    return object;
}

ByRefCall::~ByRefCall() {
    // The slots own their strings and the argument variants only point at them, so each string is
    // freed once, here.
    for (StringSlot& slot : strings_) SysFreeString(slot.text);
}

ByRefCall& ByRefCall::String(std::u16string& text) {
    strings_.push_back({&text, Bstr(text).Detach()});
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_BSTR;
    // The variant keeps the address of the slot's string. A deque leaves its elements in place
    // when it grows at the end, while a vector could move them and leave earlier arguments
    // dangling.
    v.pbstrVal = &strings_.back().text;
    arguments_.push_back(v);
    return *this;
}

ByRefCall& ByRefCall::Int16(std::int16_t& value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_I2;
    v.piVal = &value;
    arguments_.push_back(v);
    return *this;
}

ByRefCall& ByRefCall::Int32(std::int32_t& value) {
    static_assert(sizeof(LONG) == sizeof(std::int32_t));
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BYREF | VT_I4;
    v.plVal = reinterpret_cast<LONG*>(&value);
    arguments_.push_back(v);
    return *this;
}

HRESULT ByRefCall::Invoke(IDispatch* object, std::u16string_view member, VARIANT* result) {
    if (!object) return E_POINTER;
    // A copy is needed because GetIDsOfNames takes a writable, terminated string and a view
    // promises neither.
    std::u16string name(member);
    LPOLESTR names[1] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    // Invoke takes the arguments last first.
    std::vector<VARIANT> reversed(arguments_.rbegin(), arguments_.rend());
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    EXCEPINFO exception{};
    hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, result, &exception, nullptr);
    // The details of an exception are released and only the HRESULT reaches the caller.
    ClearExcepInfo(&exception);
    // Done even when the call failed, but not when the name was unknown. The callee may have
    // replaced the string, so the slot's current pointer is read. Its stored length keeps embedded
    // NULs, and a null string becomes empty text.
    for (StringSlot& slot : strings_)
        slot.target->assign(slot.text ? std::u16string_view(slot.text, SysStringLen(slot.text)) : std::u16string_view());
    return hr;
}

// Converts into a separate variant and leaves the result as it was. A 16-bit 7 or the text "7"
// both give 7, and on failure the value is not touched.
bool ResultToInt32(const VARIANT& result, std::int32_t& value) {
    Variant converted;
    if (FAILED(VariantChangeType(&converted, &result, 0, VT_I4))) return false;
    value = static_cast<std::int32_t>(converted.lVal);
    return true;
}

// Numbers are accepted too and become their text. A failed conversion leaves the caller's text as
// it was.
bool ResultToString(const VARIANT& result, std::u16string& text) {
    Variant converted;
    if (FAILED(VariantChangeType(&converted, &result, 0, VT_BSTR))) return false;
    text.assign(converted.bstrVal ? std::u16string_view(converted.bstrVal, SysStringLen(converted.bstrVal))
                                  : std::u16string_view());
    return true;
}

}  // namespace mv::officeaddins
