/*
 * Lets callers that know a translation window only by name drive a TransWindowRun. GetIDsOfNames
 * turns a member name into an id, and Invoke checks that id and the arguments, converts them and
 * passes the call to the shared run. The two tables below and the switch in Invoke are tied
 * together by position, so a new or moved member has to change in all of them. Failures of the
 * call itself come back as HRESULTs, while the outcome of a translation travels in the result
 * value.
 */
#include "officeaddins/transwindow/trans_window_object.h"

#include <array>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace mv::officeaddins {

namespace {

// A member's id is its place here plus one: SetTitle is 1 and SetPos is 10. Names are compared
// exactly, including case.
constexpr std::array<std::u16string_view, 10> kMembers = {
    u"SetTitle", u"StartTranslation", u"SetGenerateMode", u"ExecuteTranslation", u"GetTranslatedText",
    u"StopTranslation", u"SetRange", u"SetStep", u"StepIt", u"SetPos"};
// In the order of kMembers; Invoke demands exactly this many arguments.
constexpr std::array<UINT, 10> kArgumentCounts = {1, 1, 1, 1, 0, 0, 2, 1, 0, 1};

// Argument `index` (first = 0) as a value of `type`, whether passed by value or by reference.
HRESULT Argument(DISPPARAMS* params, UINT index, VARTYPE type, Variant& value) {
    Variant plain;
    // Arguments arrive last first: with two of them, index 0 reads rgvarg[1]. The index must be
    // below cArgs, or the unsigned subtraction wraps. VariantCopyInd also follows a reference, so
    // the conversion below sees a plain value.
    HRESULT hr = VariantCopyInd(&plain, &params->rgvarg[params->cArgs - 1 - index]);
    if (FAILED(hr)) return hr;
    // Converts where it can, so a number sent as text such as "12" still serves as a LONG, while
    // "many" is a type mismatch.
    hr = VariantChangeType(&value, &plain, 0, type);
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

}  // namespace

// Zero says that there is no type information, in line with GetTypeInfo's E_NOTIMPL.
HRESULT TransWindowObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

// Only the first name can be a member; further ones would name arguments. Each entry of ids is
// still filled, with DISPID_UNKNOWN where nothing matched, and one unknown name fails the call.
HRESULT TransWindowObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (UINT n = 0; n < count; ++n) {
        ids[n] = DISPID_UNKNOWN;
        if (n > 0) {
            hr = DISP_E_UNKNOWNNAME;  // members take no named arguments
            continue;
        }
        for (std::size_t i = 0; i < kMembers.size(); ++i)
            if (names[0] && kMembers[i] == std::u16string_view(names[0])) ids[0] = static_cast<DISPID>(i + 1);
        if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TransWindowObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT*) {
    if (member < 1 || member > static_cast<DISPID>(kMembers.size())) return DISP_E_MEMBERNOTFOUND;
    // Tests a single bit, so a caller that combines method with property get is accepted.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    const std::size_t index = static_cast<std::size_t>(member - 1);
    // Even a member without arguments needs a params structure.
    if (!params || params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (params->cArgs != kArgumentCounts[index]) return DISP_E_BADPARAMCOUNT;
    Variant first, second;
    // SetTitle (0) and ExecuteTranslation (3) take text; the others that have arguments take
    // numbers.
    const VARTYPE firstType = index == 0 || index == 3 ? VT_BSTR : VT_I4;
    if (params->cArgs > 0 && FAILED(Argument(params, 0, firstType, first))) return DISP_E_TYPEMISMATCH;
    if (params->cArgs > 1 && FAILED(Argument(params, 1, VT_I4, second))) return DISP_E_TYPEMISMATCH;
    // A null BSTR is an empty string. The length comes from the BSTR itself, so text with embedded
    // nulls isn't cut short.
    const auto text = [&] { return std::u16string(first.bstrVal ? std::u16string_view(first.bstrVal, SysStringLen(first.bstrVal)) : std::u16string_view()); };
    // No C++ exception may cross the COM boundary, so each one becomes an HRESULT below.
    try {
        switch (index) {
            case 0: run_->SetTitle(text()); break;
            case 1: run_->StartTranslation(first.lVal); break;
            case 2: run_->SetGenerateMode(first.lVal); break;
            case 3: {
                const std::int32_t code = run_->ExecuteTranslation(text());
                // The translation runs even if the caller wants no result. Its code is handed over
                // in the VARIANT, and Invoke still returns S_OK when a run failed or was stopped.
                if (result) Variant(static_cast<LONG>(code)).Detach(result);
                break;
            }
            case 4:
                if (result) Variant(std::u16string_view(run_->GetTranslatedText())).Detach(result);
                break;
            case 5: run_->StopTranslation(); break;
            case 6: run_->SetRange(first.lVal, second.lVal); break;
            case 7: run_->SetStep(first.lVal); break;
            case 8: run_->StepIt(); break;
            case 9: run_->SetPos(first.lVal); break;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

}  // namespace mv::officeaddins
