/*
 * Lets tests drive the dictionary objects through their COM interfaces and then compare plain
 * values. Records go into counted groups, reports sent to the error object are unpacked into a
 * list that the test reads afterwards, and a failed open comes back as an empty pointer with its
 * code instead of an exception.
 */
#pragma once
// Helpers of the user-dictionary COM tests: entry groups from records, a
// client error object that records its reports, and file opening.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_file_object.h"
#include "engine/userdict/tests/ud_test_entries.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "testsupport/temp_dir.h"

namespace mv::ud_com_test {

// Attach takes the pointer without counting it, so the AddRef supplies the one reference the smart
// pointer later releases.
inline ComPtr<IUDEntryGroup> Group(UDEntryInOSS_EX record) {
    ComPtr<IUDEntryGroup> group;
    group.Attach(new COM_UDEntryGroup_EJ(std::move(record)));
    group->AddRef();
    return group;
}

inline IDispatch* AsDispatch(const ComPtr<IUDEntryGroup>& group) { return group.Get(); }

struct LoggedError {
    LONG severity;
    LONG code;
    LONG fieldCode;
    std::u16string miscData;
    ComPtr<IDispatch> entry;
    ComPtr<IDispatch> details;
};

class RecordingErrorObject final : public atl::DispatchObject<atl::DispatchImpl<ITranslationError>> {
public:
    HRESULT LogError(LONG severityCode, LONG errorCode, VARIANT arg1, VARIANT, VARIANT, VARIANT, BSTR) override {
        // The field code starts at -1, so a report without a details object can be told from one
        // whose field code is 0.
        LoggedError logged{severityCode, errorCode, -1, u"", nullptr, nullptr};
        if (arg1.vt == VT_DISPATCH && arg1.pdispVal) {
            logged.details = arg1.pdispVal;
            ComPtr<IUDValidationErrorDetails> details;
            if (SUCCEEDED(arg1.pdispVal->QueryInterface(IID_IUDValidationErrorDetails,
                                                         details.ReleaseAndGetVoidAddressOf()))) {
                details->get_FieldCode(&logged.fieldCode);
                Bstr misc;
                details->get_MiscData(misc.ReleaseAndGetAddressOf());
                logged.miscData = misc.Str();
                details->get_WhichEntry(logged.entry.ReleaseAndGetAddressOf());
            }
        }
        logs.push_back(std::move(logged));
        return S_OK;
    }

    std::vector<LoggedError> logs;
};

// Widens byte by byte, which is right for ASCII text only.
inline std::u16string Text(const char* text) {
    std::u16string wide;
    for (; *text; ++text) wide.push_back(static_cast<char16_t>(*text));
    return wide;
}

// Opens through the process's table; the HRESULT thrown on failure is returned in hr.
inline ComPtr<IDispatch> Open(const std::string& path, int mode, HRESULT* hr = nullptr) {
    ComPtr<IDispatch> file;
    if (hr) *hr = S_OK;
    try {
        // Adopts the reference handed back; on a throw the pointer stays empty.
        file.Attach(OpenUserDictionaryDispatch(Text(path.c_str()), mode));
    } catch (HRESULT failure) {
        if (hr) *hr = failure;
    }
    return file;
}

template <class I>
ComPtr<I> As(IUnknown* object) {
    // Stays empty for a null object or an unsupported interface; otherwise it holds its own
    // reference and keeps the object alive.
    ComPtr<I> result;
    if (object) object->QueryInterface(IidOf<I>(), result.ReleaseAndGetVoidAddressOf());
    return result;
}

}  // namespace mv::ud_com_test
