/*
 * Reads, writes and calls members of page objects by name. Each access first turns the name into a
 * DISPID and then invokes it, so nothing is cached between calls. The typed readers build on
 * GetMember and convert its variant, and failures at either step leave as a thrown HRESULT.
 */
#include "browserbar/page_element.h"

#include "platform/com/bstr.h"

namespace mv::browserbar {
namespace {

void ThrowIfFailed(HRESULT result) {
    // The bare HRESULT is thrown, so a handler must catch that type. Success codes such as S_FALSE
    // pass.
    if (FAILED(result)) throw static_cast<HRESULT>(result);
}

DISPID MemberId(IDispatch* object, const char16_t* name) {
    if (!object) throw E_POINTER;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    ThrowIfFailed(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    return id;
}

}  // namespace

Variant GetMember(IDispatch* object, const char16_t* name) {
    const DISPID id = MemberId(object, name);
    DISPPARAMS none{};
    Variant result;
    ThrowIfFailed(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    return result;
}

void PutMember(IDispatch* object, const char16_t* name, const Variant& value) {
    const DISPID id = MemberId(object, name);
    Variant argument(value);
    // Automation requires the new value of a property put to be a named argument with this DISPID.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&argument, &named, 1, 1};
    ThrowIfFailed(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr, nullptr));
}

Variant CallMember(IDispatch* object, const char16_t* name, const Variant* argument) {
    const DISPID id = MemberId(object, name);
    Variant copy = argument ? *argument : Variant();
    // At most one argument is passed; a null pointer means a call with a count of 0.
    DISPPARAMS parameters{argument ? &copy : nullptr, nullptr, argument ? 1u : 0u, 0};
    Variant result;
    ThrowIfFailed(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, nullptr));
    return result;
}

std::u16string TextMember(IDispatch* object, const char16_t* name) {
    Variant value = GetMember(object, name);
    // Handled before the conversion because a null variant cannot be coerced to a string.
    if (V_VT(&value) == VT_EMPTY || V_VT(&value) == VT_NULL) return {};
    ThrowIfFailed(value.ChangeType(VT_BSTR));
    return std::u16string(BstrView(V_BSTR(&value)));
}

long NumberMember(IDispatch* object, const char16_t* name) {
    Variant value = GetMember(object, name);
    // Has no such shortcut: a value that cannot become a number throws.
    ThrowIfFailed(value.ChangeType(VT_I4));
    return V_I4(&value);
}

ComPtr<IDispatch> ObjectMember(IDispatch* object, const char16_t* name) {
    Variant value = GetMember(object, name);
    ComPtr<IDispatch> result;
    // Any other type yields a null pointer, while a missing member has already thrown in
    // GetMember.
    if (V_VT(&value) == VT_DISPATCH) result = V_DISPATCH(&value);
    return result;
}

}  // namespace mv::browserbar
