#pragma once
// Reporting problems of user entries to a client's error object: an engine
// error code and severity from the entry-check error number, with a details
// object naming the field and the entry.

#include <mutex>
#include <string>

#include "engine/userdict/ud_entry.h"
#include "interfaces/engine_dispatch.h"
#include "platform/atl/dispatch/dispatch_impl.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace mv {

// The details passed with each report: field code, inflection, any further
// text, and the entry concerned.
class MySimpleUDValidationErrorDetails final
    : public atl::DispatchObject<atl::DispatchImpl<IUDValidationErrorDetails>> {
public:
    HRESULT get_FieldCode(LONG* fieldCode) override;
    HRESULT put_FieldCode(LONG fieldCode) override;
    HRESULT get_WhichInflection(BSTR* inflection) override;
    HRESULT put_WhichInflection(BSTR inflection) override;
    HRESULT get_MiscData(BSTR* data) override;
    HRESULT put_MiscData(BSTR data) override;
    HRESULT get_WhichEntry(IDispatch** entry) override;
    HRESULT put_WhichEntry(IDispatch* entry) override;

private:
    // Clients may read the properties from several threads.
    std::mutex mutex_;
    LONG fieldCode_ = 0;
    Bstr inflection_;
    Bstr miscData_;
    ComPtr<IDispatch> entry_;
};

// Hands one report to the client's error object (which may lack
// ITranslationError: then nothing happens). The engine installs the
// reporter that formats its messages; without one, LogError is called with
// no summary. A failure is thrown as its HRESULT.
// A null summary lets the engine take the text of the code from its messages.
using UDErrorReporter = void (*)(IUnknown* errorObject, LONG severity, LONG code, const VARIANT& details,
                                 const std::u16string* summary);
void InstallUDErrorReporter(UDErrorReporter reporter);

namespace UDEntryValidation {
// Makes the details object (FieldCode, MiscData, WhichEntry) and reports the
// code with it as the first argument. Failures are thrown as HRESULTs.
void Report(IUnknown* errorObject, LONG severity, LONG code, LONG fieldCode, const std::u16string& inflection,
            const std::u16string& miscData, IDispatch* entry, const std::u16string* summary = nullptr);
}  // namespace UDEntryValidation

// Reports an entry-check problem (field, error number, index, text in the
// ANSI code page or null); never throws.
void ReportUDEntryValidationError(IDispatch* errorInterface, IDispatch* entry, LONG field, LONG error, LONG index,
                                  const char* text) noexcept;

// The check's callback over a client's error object and the entry to name;
// an exception of a report passes to the check's caller.
class ErrorCallback final : public UDEntryInOSS_EX::ErrorCallback {
public:
    ErrorCallback(IDispatch* errorInterface, IDispatch* entry) : errorInterface_(errorInterface), entry_(entry) {}
    void Report(std::int32_t field, std::int32_t error, std::int32_t index, const char* text) override;

private:
    ComPtr<IDispatch> errorInterface_;
    ComPtr<IDispatch> entry_;
};

}  // namespace mv
