/*
 * Turns a problem found by the entry check into a call on the client's error object. ReportOne
 * translates the error number, field and text; Report packs them with the entry into a details
 * object and passes that to the installed reporter, or to LogWithoutSummary when none is
 * installed. Failures travel as thrown HRESULTs until ReportUDEntryValidationError swallows them
 * or ErrorCallback lets them through to the check.
 */
#include "engine/userdict/com/ud_entry_validation.h"

#include <atomic>

#include "engine/userdict/ud_validation_errors.h"
#include "platform/com/variant.h"
#include "platform/win32/codepage.h"

namespace mv {

namespace {

// A function-local static is made on first use, so a reporter can be installed even during static
// initialization. The atomic lets threads report while another installs one.
std::atomic<UDErrorReporter>& InstalledReporter() {
    static std::atomic<UDErrorReporter> reporter{nullptr};
    return reporter;
}

void LogWithoutSummary(IUnknown* errorObject, LONG severity, LONG code, const VARIANT& details,
                       const std::u16string* summary) {
    ComPtr<ITranslationError> error;
    if (!errorObject || FAILED(errorObject->QueryInterface(IID_ITranslationError, error.ReleaseAndGetVoidAddressOf())) ||
        !error)
        return;
    Variant empty;
    Bstr text;
    if (summary) text = Bstr(*summary);
    // The details object goes in as the first argument, and the other three stay empty variants.
    const HRESULT hr = error->LogError(severity, code, details, empty, empty, empty, text.Get());
    if (FAILED(hr)) throw hr;
}

void Reported(HRESULT hr) {
    if (FAILED(hr)) throw hr;
}

}  // namespace

HRESULT MySimpleUDValidationErrorDetails::get_FieldCode(LONG* fieldCode) {
    std::lock_guard guard(mutex_);
    if (!fieldCode) return E_POINTER;
    *fieldCode = fieldCode_;
    return S_OK;
}

HRESULT MySimpleUDValidationErrorDetails::put_FieldCode(LONG fieldCode) {
    std::lock_guard guard(mutex_);
    fieldCode_ = fieldCode;
    return S_OK;
}

HRESULT MySimpleUDValidationErrorDetails::get_WhichInflection(BSTR* inflection) {
    std::lock_guard guard(mutex_);
    if (!inflection) return E_POINTER;
    *inflection = inflection_.Copy();
    return S_OK;
}

HRESULT MySimpleUDValidationErrorDetails::put_WhichInflection(BSTR inflection) {
    std::lock_guard guard(mutex_);
    inflection_ = Bstr(BstrView(inflection));
    return S_OK;
}

HRESULT MySimpleUDValidationErrorDetails::get_MiscData(BSTR* data) {
    std::lock_guard guard(mutex_);
    if (!data) return E_POINTER;
    *data = miscData_.Copy();
    return S_OK;
}

HRESULT MySimpleUDValidationErrorDetails::put_MiscData(BSTR data) {
    std::lock_guard guard(mutex_);
    miscData_ = Bstr(BstrView(data));
    return S_OK;
}

HRESULT MySimpleUDValidationErrorDetails::get_WhichEntry(IDispatch** entry) {
    std::lock_guard guard(mutex_);
    if (!entry) return E_POINTER;
    return entry_.CopyTo(entry);
}

HRESULT MySimpleUDValidationErrorDetails::put_WhichEntry(IDispatch* entry) {
    std::lock_guard guard(mutex_);
    entry_ = entry;
    return S_OK;
}

void InstallUDErrorReporter(UDErrorReporter reporter) { InstalledReporter().store(reporter); }

void UDEntryValidation::Report(IUnknown* errorObject, LONG severity, LONG code, LONG fieldCode,
                               const std::u16string& /*inflection*/, const std::u16string& miscData,
                               IDispatch* entry, const std::u16string* summary) {
    ComPtr<MySimpleUDValidationErrorDetails> details = MakeComObject<MySimpleUDValidationErrorDetails>();
    Reported(details->put_FieldCode(fieldCode));
    Bstr misc(miscData);
    Reported(details->put_MiscData(misc.Get()));
    Reported(details->put_WhichEntry(entry));
    // The cast goes through the details interface to pick its IDispatch. The variant and the local
    // details pointer outlive the call below, so a reporter that wants the object longer needs its
    // own reference.
    const Variant argument(static_cast<IDispatch*>(static_cast<IUDValidationErrorDetails*>(details.Get())));
    const UDErrorReporter reporter = InstalledReporter().load();
    (reporter ? reporter : &LogWithoutSummary)(errorObject, severity, code, argument, summary);
}

namespace {

void ReportOne(IDispatch* errorInterface, IDispatch* entry, LONG field, LONG error, const char* text) {
    ComPtr<ITranslationError> client;
    // Checked before any work, so no details object is built for a client that cannot take a
    // report.
    if (!errorInterface ||
        FAILED(errorInterface->QueryInterface(IID_ITranslationError, client.ReleaseAndGetVoidAddressOf())) || !client)
        return;
    const UDValidationErrorRow row = UDValidationErrorFor(error);
    // Field codes 1 to 12 pass unchanged and others become 0: 12 stays 12, while 13 and -1 both
    // give 0.
    const LONG fieldCode = field >= 1 && field <= 12 ? field : 0;
    const std::u16string misc = text ? ToWide(text, CP_ACP) : std::u16string();
    UDEntryValidation::Report(errorInterface, row.severity, row.code, fieldCode, std::u16string(), misc, entry);
}

}  // namespace

void ReportUDEntryValidationError(IDispatch* errorInterface, IDispatch* entry, LONG field, LONG error, LONG /*index*/,
                                  const char* text) noexcept {
    // The function is noexcept, so an exception leaving it would end the process; a failing
    // LogError must stop here.
    try {
        ReportOne(errorInterface, entry, field, error, text);
    } catch (...) {
        // The report is advice to the client; nothing of ours depends on it.
    }
}

void ErrorCallback::Report(std::int32_t field, std::int32_t error, std::int32_t /*index*/, const char* text) {
    ReportOne(errorInterface_.Get(), entry_.Get(), field, error, text);
}

}  // namespace mv
